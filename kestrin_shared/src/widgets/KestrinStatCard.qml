import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A figure on a card: an icon in a square tinted with the accent colour, an
// optional badge pill at the end of that row (under the icon when it does
// not fit beside it), the figure in large type and its label below. With `interactive` the whole card takes the tap.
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

        // The icon, and the badge at the end of its row; a badge too wide
        // for that (a count of thousands in a narrow card) goes on a line of
        // its own under the icon.
        GridLayout {
            id: top
            readonly property real iconSize: 36
            readonly property bool badgeBeside: badge.implicitWidth <= root.availableWidth - iconSize - 2 * columnSpacing
            Layout.fillWidth: true
            // As wide as the card, whichever way its pieces lie.
            Layout.maximumWidth: Number.POSITIVE_INFINITY
            Layout.bottomMargin: KestrinTheme.spacing.s
            columns: badgeBeside ? 3 : 1
            columnSpacing: KestrinTheme.spacing.s
            rowSpacing: KestrinTheme.spacing.s
            Rectangle {
                implicitWidth: top.iconSize
                implicitHeight: top.iconSize
                radius: KestrinTheme.radius.chip * 0.5
                color: KestrinTheme.withOpacity(root.accent, 0.18)
                KestrinIcon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 20
                    color: root.accent
                }
            }
            Item {
                visible: top.badgeBeside
                Layout.fillWidth: true
            }
            KestrinCountBadge {
                id: badge
                objectName: "statBadge"
                // Wider than the whole card still: it is cut short with "…".
                Layout.maximumWidth: root.availableWidth
                Layout.alignment: Qt.AlignVCenter | (top.badgeBeside ? Qt.AlignRight : Qt.AlignLeft)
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
