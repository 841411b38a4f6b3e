import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One severity of the incident report: its icon, label, description and
// example; the chosen one is tinted in the severity's colour with a check.
AbstractButton {
    id: root

    property string label
    property string description
    property string example
    property string iconName
    property color accent
    property bool selected: false

    implicitHeight: content.implicitHeight + 2 * KestrinTheme.spacing.m
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: KestrinTheme.adaptive.surfaceVariant
        border.width: root.selected ? KestrinTheme.chip.selectedBorderWidth : KestrinTheme.chip.borderWidth
        border.color: root.selected ? root.accent : KestrinTheme.adaptive.outlineVariant
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.accent
            opacity: root.selected ? KestrinTheme.chip.tintOpacity : 0
        }
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: KestrinTheme.spacing.m
            anchors.rightMargin: KestrinTheme.spacing.m
            spacing: KestrinTheme.spacing.m

            KestrinIcon {
                Layout.alignment: Qt.AlignTop
                name: root.iconName
                color: root.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.label
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.description
                    wrapMode: Text.WordWrap
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.example
                    wrapMode: Text.WordWrap
                    font: KestrinTheme.text.labelSmall.font
                    color: KestrinTheme.adaptive.textMuted
                }
            }
            KestrinIcon {
                visible: root.selected
                name: "check_circle"
                color: root.accent
            }
        }
    }
}
