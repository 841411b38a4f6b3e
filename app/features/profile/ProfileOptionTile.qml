import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One choice of the appearance and language cards: a rounded tile with an
// icon (or a symbol such as a flag) above its label; the chosen one is
// tinted with the accent and outlined in it.
AbstractButton {
    id: root

    property string iconName
    property string symbol
    property string label
    property bool selected: false

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitHeight: content.implicitHeight + 2 * KestrinTheme.spacing.m
    hoverEnabled: true
    checkable: false
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: root.selected ? "transparent" : KestrinTheme.adaptive.surfaceVariant
        border.width: root.selected ? KestrinTheme.chip.selectedBorderWidth : KestrinTheme.chip.borderWidth
        border.color: root.selected ? KestrinTheme.chip.accent : KestrinTheme.adaptive.outlineVariant
        Behavior on color { ColorAnimation { duration: 180 } }
        Behavior on border.color { ColorAnimation { duration: 180 } }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: KestrinTheme.chip.accent
            opacity: root.selected ? KestrinTheme.chip.tintOpacity : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
    }

    contentItem: Item {
        ColumnLayout {
            id: content
            anchors.centerIn: parent
            width: parent.width
            spacing: KestrinTheme.spacing.xs
            KestrinIcon {
                visible: root.iconName !== ""
                Layout.alignment: Qt.AlignHCenter
                name: root.iconName
                color: root.selected ? KestrinTheme.chip.accent : KestrinTheme.adaptive.textSecondary
            }
            Label {
                textFormat: Text.PlainText
                visible: root.symbol !== ""
                Layout.alignment: Qt.AlignHCenter
                text: root.symbol
                font: KestrinTheme.text.headlineSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "optionLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.label
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.labelMedium.size
                font.weight: root.selected ? Font.Bold : Font.Medium
                color: root.selected ? KestrinTheme.chip.accent : KestrinTheme.adaptive.textSecondary
                elide: Text.ElideRight
            }
        }
    }
}
