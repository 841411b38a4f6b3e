import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A card of one choice of the fee template sheet (a category or a type):
// icon, label and a smaller sublabel; the selected card in the accent colour
// with a thicker border.
ItemDelegate {
    id: root
    property string iconName
    property string label
    property string sublabel
    property bool selected: false
    property color accent

    padding: KestrinTheme.spacing.s
    topInset: 0
    bottomInset: 0
    Accessible.name: root.label
    Accessible.checked: root.selected

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: root.selected ? KestrinTheme.withOpacity(root.accent, 0.15) : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness * (root.selected ? 2 : 1)
        border.color: root.selected ? root.accent : KestrinTheme.adaptive.outlineVariant
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.xs
        KestrinIcon {
            Layout.alignment: Qt.AlignHCenter
            name: root.iconName
            color: root.selected ? root.accent : KestrinTheme.adaptive.textMuted
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            elide: Text.ElideRight
            font: KestrinTheme.text.labelLarge.font
            color: root.selected ? root.accent : KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.sublabel
            elide: Text.ElideRight
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }
}
