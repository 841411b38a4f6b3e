import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// One conversation in the list: a lock for a closed thread, otherwise a
// message badge (green while unread); the subject, the child, the last
// message; its time and the unread count.
ItemDelegate {
    id: tile

    property string subject
    property string childName
    property string lastBody
    property bool hasLast: false
    property string timeText
    property bool unread: false
    property string unreadText
    property bool closed: false

    readonly property bool emphasised: unread && !closed
    readonly property color ground: hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.adaptive.surface

    padding: KestrinTheme.spacing.m
    Accessible.name: subject

    background: Rectangle {
        radius: KestrinTheme.radius.banner
        color: tile.ground
        border.width: tile.emphasised ? 1.5 : 1
        border.color: tile.closed ? KestrinTheme.adaptive.outline
                                  : tile.emphasised ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.outlineVariant
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 46
            implicitHeight: 46
            radius: width / 2
            color: tile.emphasised ? KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.12)
                                    : KestrinTheme.adaptive.surfaceVariant
            KestrinIcon {
                anchors.centerIn: parent
                name: tile.closed ? "lock" : "chat_bubble_outline"
                size: tile.closed ? 18 : 22
                color: tile.emphasised ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textMuted
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                objectName: "threadSubject"
                Layout.fillWidth: true
                text: tile.subject
                elide: Text.ElideRight
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.bodyMedium.size
                font.weight: tile.unread ? Font.ExtraBold : Font.DemiBold
                color: KestrinTheme.adaptive.textPrimary
            }
            RowLayout {
                visible: tile.childName !== ""
                spacing: KestrinTheme.spacing.xs
                KestrinIcon {
                    name: "child_care"
                    size: 13
                    color: KestrinTheme.adaptive.textMuted
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.childName
                    elide: Text.ElideRight
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.small
                    color: KestrinTheme.adaptive.textMuted
                }
            }
            Label {
                objectName: "threadLast"
                Layout.fillWidth: true
                visible: tile.hasLast
                text: tile.lastBody
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.bodySmall.size
                font.weight: tile.unread ? Font.DemiBold : Font.Normal
                color: tile.unread ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: KestrinTheme.spacing.xs
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignRight
                visible: tile.hasLast
                text: tile.timeText
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.fontSize.small
                font.weight: tile.unread ? Font.Bold : Font.Normal
                color: tile.unread ? KestrinTheme.readable(KestrinTheme.scheme.primary, tile.ground, KestrinTheme.textGrounds)
                                   : KestrinTheme.adaptive.textMuted
            }
            // The theme's green with what stands on it: white on the app's
            // green in light, the dark scheme's own primary pair in dark.
            KestrinCountBadge {
                objectName: "unreadBadge"
                Layout.alignment: Qt.AlignRight
                text: tile.unreadText
                accent: KestrinTheme.pieces.accentFill
                ink: KestrinTheme.pieces.onAccentFill
                keepInk: true
            }
        }
    }
}
