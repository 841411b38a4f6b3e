import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One of the hub's two totals: icon, label, the amount in the accent colour
// and an optional line under it.
Rectangle {
    id: root
    property string iconName
    property string label
    property string value
    property string subtitle
    property color accent

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.l * 2
    radius: KestrinTheme.radius.card
    color: KestrinTheme.card.color
    border.width: KestrinTheme.divider.thickness
    border.color: KestrinTheme.withOpacity(root.accent, 0.45)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
        spacing: KestrinTheme.spacing.xs
        RowLayout {
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: root.iconName; color: root.accent; size: KestrinTheme.icon.size }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.label
                elide: Text.ElideRight
                font: KestrinTheme.text.labelLarge.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "summaryValue"
            Layout.fillWidth: true
            text: root.value
            elide: Text.ElideRight
            font: KestrinTheme.text.headlineSmall.font
            color: root.accent
        }
        Label {
            textFormat: Text.PlainText
            objectName: "summarySubtitle"
            Layout.fillWidth: true
            visible: root.subtitle !== ""
            text: root.subtitle
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textMuted
        }
    }
}
