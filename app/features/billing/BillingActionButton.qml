import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A square button of the hub's actions: an icon in the accent colour with an
// optional count on its corner, and a label of two lines.
ItemDelegate {
    id: root
    property string iconName
    property string label
    property color accent
    property int count: 0

    padding: KestrinTheme.spacing.m
    topInset: 0
    bottomInset: 0
    Accessible.name: root.label

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: root.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.accent, 0.10))
                            : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.withOpacity(root.accent, 0.45)
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.s
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: iconBox.width
            implicitHeight: iconBox.height
            Rectangle {
                id: iconBox
                width: KestrinTheme.icon.size * 2
                height: width
                radius: width / 2
                color: KestrinTheme.withOpacity(root.accent, 0.18)
                KestrinIcon { anchors.centerIn: parent; name: root.iconName; color: root.accent }
            }
            KestrinCountBadge {
                objectName: "actionBadge"
                anchors { right: iconBox.right; top: iconBox.top; rightMargin: -KestrinTheme.spacing.xs; topMargin: -KestrinTheme.spacing.xs }
                count: root.count
                accent: root.accent
                // White digits on the action's own colour, as drawn.
                keepInk: true
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.labelLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }
}
