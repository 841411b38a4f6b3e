import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A wide tile that leads to another screen: its icon in a square tinted
// with the accent colour, the title with the subtitle below, an optional
// count badge ("99+" from 100; none for 0) and a chevron. The whole tile
// takes the tap.
//
//   KestrinNavTile { iconName: "warning"; title: qsTr("Overdue")
//                    subtitle: qsTr("Children with outstanding payments")
//                    accent: KestrinTheme.pieces.destructive; count: vm.overdueCount
//                    onClicked: vm.openOverdue() }
ItemDelegate {
    id: root

    property string iconName
    property string title
    property string subtitle
    property color accent: KestrinTheme.scheme.primary
    property color iconColor: accent
    property int count: 0
    property color badgeColor: accent
    property bool showChevron: true

    padding: KestrinTheme.spacing.l
    topInset: 0
    bottomInset: 0
    Accessible.name: subtitle === "" ? title : title + ", " + subtitle

    background: Rectangle {
        radius: KestrinTheme.radius.banner
        color: root.down ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.accent, 0.12))
                         : root.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.accent, 0.06))
                                        : KestrinTheme.card.color
        border.width: root.visualFocus ? 2 * KestrinTheme.divider.thickness : KestrinTheme.divider.thickness
        border.color: root.visualFocus ? root.accent : KestrinTheme.adaptive.outlineVariant
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m

        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: KestrinTheme.radius.chip * 0.6
            color: KestrinTheme.withOpacity(root.accent, 0.18)
            KestrinIcon {
                anchors.centerIn: parent
                name: root.iconName
                size: 22
                color: root.iconColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                objectName: "navTileTitle"
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "navTileSubtitle"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.subtitle
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        KestrinCountBadge {
            objectName: "navTileBadge"
            count: root.count
            accent: root.badgeColor
            tinted: true
        }
        KestrinIcon {
            visible: root.showChevron
            name: LayoutMirroring.enabled ? "chevron_left" : "chevron_right"
            color: KestrinTheme.adaptive.textMuted
        }
    }
}
