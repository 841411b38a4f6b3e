import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One child of the daily log: avatar with a status dot, name (struck through
// when absent, a warning badge for a severe allergy), the subtitle and the
// status pill. The whole card is one tap target.
ItemDelegate {
    id: tile

    property string name
    property string initials
    property string photoUrl
    property string subtitle
    property string statusLabel
    property string statusIcon
    property color statusColour
    property bool absent: false
    property bool complete: false
    property bool allergyAlert: false
    property color presentColour
    property color absentColour

    readonly property real avatarSize: 48
    readonly property color shownStatusColour: statusColour.a > 0 ? statusColour : KestrinTheme.adaptive.textMuted

    padding: KestrinTheme.spacing.m
    Accessible.name: tile.name + ", " + tile.statusLabel

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: tile.absent ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(tile.absentColour, 0.08))
                           : tile.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(KestrinTheme.adaptive.textPrimary, 0.03))
                                          : KestrinTheme.card.color
        border.width: tile.complete || tile.absent ? KestrinTheme.divider.thickness * 1.5 : KestrinTheme.divider.thickness
        border.color: tile.complete ? tile.presentColour
                                    : tile.absent ? tile.absentColour : KestrinTheme.adaptive.outlineVariant
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m

        Item {
            implicitWidth: avatar.implicitWidth
            implicitHeight: avatar.implicitHeight
            KestrinAvatar {
                id: avatar
                avatarUrl: tile.photoUrl
                initials: tile.initials
                radius: tile.avatarSize / 2
                opacity: tile.absent ? 0.4 : 1
            }
            Rectangle {
                objectName: "statusDot"
                width: 14
                height: 14
                radius: width / 2
                anchors.right: avatar.right
                anchors.bottom: avatar.bottom
                color: tile.shownStatusColour
                border.width: 2
                border.color: KestrinTheme.card.color
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs / 2
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                Label {
                    textFormat: Text.PlainText
                    objectName: "tileName"
                    Layout.fillWidth: !tile.allergyAlert
                    text: tile.name
                    elide: Text.ElideRight
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.text.titleSmall.size
                    font.weight: Font.Bold
                    font.strikeout: tile.absent
                    color: tile.absent ? KestrinTheme.adaptive.textSecondary : KestrinTheme.adaptive.textPrimary
                }
                Rectangle {
                    objectName: "allergyBadge"
                    visible: tile.allergyAlert
                    implicitWidth: 20
                    implicitHeight: 20
                    radius: width / 2
                    color: KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, 0.18)
                    KestrinIcon {
                        anchors.centerIn: parent
                        name: "warning"
                        size: 14
                        color: KestrinTheme.pieces.destructive
                    }
                }
                Item { Layout.fillWidth: tile.allergyAlert }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "tileSubtitle"
                Layout.fillWidth: true
                text: tile.subtitle
                maximumLineCount: 1
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }

        KestrinChip {
            objectName: "statusPill"
            kind: KestrinChips.Status
            accent: tile.shownStatusColour
            iconName: tile.statusIcon
            text: tile.statusLabel
        }
    }
}
