import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A figure on a card: an icon in a square tinted with the accent colour, an
// optional badge pill at the end of that row, the figure in large type and
// its label below. With `interactive` the whole card takes the tap.
//
//   KestrinStatCard { iconName: "forum"; label: qsTr("Messages"); value: vm.unread
//                     badgeText: vm.unreadBadge; accent: KestrinTheme.scheme.tertiary
//                     interactive: true; onClicked: vm.openMessages() }
ItemDelegate {
    id: root

    property string iconName
    property string label
    property string value
    property string badgeText
    property color accent: KestrinTheme.scheme.primary
    property bool interactive: false

    hoverEnabled: interactive
    focusPolicy: interactive ? Qt.StrongFocus : Qt.NoFocus
    padding: KestrinTheme.spacing.l
    topInset: 0
    bottomInset: 0
    Accessible.name: root.label + " " + root.value
    down: interactive && pressed

    background: Rectangle {
        radius: KestrinTheme.radius.card * 0.75
        color: root.interactive && root.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.accent, 0.06))
                                                : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.xs

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: KestrinTheme.spacing.s
            spacing: KestrinTheme.spacing.s
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: KestrinTheme.radius.chip * 0.5
                color: KestrinTheme.withOpacity(root.accent, 0.18)
                KestrinIcon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 20
                    color: root.accent
                }
            }
            Item { Layout.fillWidth: true }
            KestrinCountBadge {
                objectName: "statBadge"
                text: root.badgeText
                accent: root.accent
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "statValue"
            Layout.fillWidth: true
            text: root.value
            elide: Text.ElideRight
            font: KestrinTheme.pieces.statValue.font
            color: KestrinTheme.pieces.statValue.color
        }
        Label {
            textFormat: Text.PlainText
            objectName: "statLabel"
            Layout.fillWidth: true
            text: root.label
            elide: Text.ElideRight
            font: KestrinTheme.pieces.statLabel.font
            color: KestrinTheme.pieces.statLabel.color
        }
    }
}
