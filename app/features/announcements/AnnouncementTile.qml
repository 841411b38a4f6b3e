import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// One announcement: its icon, the urgent badge and its age, the title and
// the start of the body, the first photos, and its audience, photo count
// and status; dimmed once cleared on this device.
ItemDelegate {
    id: tile

    property string announcementId
    property string title
    property string body
    property bool urgent: false
    property bool cleared: false
    property bool schoolWide: true
    property string audience
    property string age
    property string status
    property bool sent: false
    property int photoCount: 0
    property var photoKeys: []

    readonly property bool alert: urgent && !cleared
    readonly property color accent: cleared ? KestrinTheme.adaptive.outlineVariant
                                            : urgent ? KestrinTheme.accents.rose : KestrinTheme.accents.peach

    opacity: cleared ? 0.55 : 1
    padding: KestrinTheme.spacing.m
    Accessible.name: title

    background: Rectangle {
        radius: KestrinTheme.radius.banner
        color: KestrinTheme.adaptive.surface
        border.width: 1
        border.color: tile.alert ? KestrinTheme.withOpacity(KestrinTheme.scheme.error, 0.5)
                                 : KestrinTheme.adaptive.outlineVariant
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: KestrinTheme.radius.snackBar
            color: KestrinTheme.withOpacity(tile.accent, 0.12)
            KestrinIcon {
                anchors.centerIn: parent
                name: tile.alert ? "warning" : "campaign"
                color: tile.cleared ? KestrinTheme.adaptive.textMuted : tile.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs

            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    visible: tile.alert
                    implicitWidth: urgentLabel.implicitWidth + 2 * KestrinTheme.spacing.s
                    implicitHeight: urgentLabel.implicitHeight + KestrinTheme.spacing.xs
                    radius: height / 2
                    color: KestrinTheme.adaptive.errorTint
                    Label {
                        id: urgentLabel
                        anchors.centerIn: parent
                        text: qsTr("URGENT")
                        font: KestrinTheme.pieces.badge.font
                        color: KestrinTheme.scheme.error
                    }
                }
                Item { Layout.fillWidth: true }
                Label {
                    textFormat: Text.PlainText
                    objectName: "announcementAge"
                    text: tile.age
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.small
                    color: KestrinTheme.adaptive.textMuted
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tile.title
                wrapMode: Text.WordWrap
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.fontSize.subtitle
                font.weight: tile.cleared ? Font.Bold : Font.ExtraBold
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                Layout.fillWidth: true
                text: tile.body
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            AnnouncementPhotoStrip {
                id: preview
                Layout.fillWidth: true
                visible: tile.photoCount > 0 && !preview.empty
                photoKeys: tile.photoKeys
                limit: 4
                thumbSize: 60
            }
            RowLayout {
                spacing: KestrinTheme.spacing.xs
                KestrinIcon {
                    name: tile.schoolWide ? "school" : "class"
                    size: 14
                    color: KestrinTheme.adaptive.textMuted
                }
                Label {
                    textFormat: Text.PlainText
                    text: tile.audience
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.small
                    color: KestrinTheme.adaptive.textMuted
                }
                KestrinIcon {
                    visible: tile.photoCount > 0
                    name: "photo"
                    size: 14
                    color: KestrinTheme.adaptive.textMuted
                }
                Label {
                    textFormat: Text.PlainText
                    visible: tile.photoCount > 0
                    text: tile.photoCount
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.small
                    color: KestrinTheme.adaptive.textMuted
                }
                AnnouncementStatusChip {
                    sent: tile.sent
                    text: tile.status
                }
                Item { Layout.fillWidth: true }
                KestrinIcon {
                    visible: tile.cleared
                    name: "check_circle"
                    size: 16
                    color: KestrinTheme.scheme.primary
                }
            }
        }
    }
}
