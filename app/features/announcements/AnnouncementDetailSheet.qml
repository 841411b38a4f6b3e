import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// The whole of one announcement: the urgent banner (from the active list),
// the title, when and for whom, its photos and body, and what can be done
// with it: mark it read or move it back, and delete it (administrators).
KestrinBottomSheet {
    id: sheet
    objectName: "announcementDetail"

    property AnnouncementsViewModel notices: null
    property var detail: ({})
    property bool isCleared: false

    function openAnnouncement(announcementId, cleared) {
        if (!notices)
            return
        detail = notices.detail(announcementId)
        isCleared = cleared
        show()
    }

    // A photo of the strip was tapped: the screen shows it whole.
    signal photoRequested(string url)

    sizing: SheetController.Draggable
    initialFraction: 0.75
    minFraction: 0.40
    maxFraction: 0.95

    sheetContent: Component {
        Flickable {
            objectName: "announcementDetailFlick"
            contentHeight: body.implicitHeight + 2 * KestrinTheme.spacing.l
            clip: true

            ColumnLayout {
                id: body
                x: KestrinTheme.spacing.l
                y: KestrinTheme.spacing.s
                width: parent.width - 2 * KestrinTheme.spacing.l
                spacing: KestrinTheme.spacing.m

                Rectangle {
                    objectName: "urgentNotice"
                    visible: sheet.detail.urgent === true && !sheet.isCleared
                    Layout.fillWidth: true
                    implicitHeight: urgentRow.implicitHeight + 2 * KestrinTheme.spacing.s
                    radius: KestrinTheme.radius.snackBar
                    color: KestrinTheme.adaptive.errorTint
                    RowLayout {
                        id: urgentRow
                        anchors.centerIn: parent
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: "warning"; color: KestrinTheme.scheme.error }
                        Label {
                            text: qsTr("URGENT NOTICE")
                            font: KestrinTheme.pieces.badge.font
                            color: KestrinTheme.scheme.error
                        }
                    }
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: sheet.detail.title || ""
                    wrapMode: Text.WordWrap
                    font: KestrinTheme.text.headlineSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.m
                    Row {
                        spacing: KestrinTheme.spacing.xs
                        KestrinIcon { name: "schedule"; size: 16; color: KestrinTheme.adaptive.textMuted }
                        Label { textFormat: Text.PlainText; text: sheet.detail.time || ""; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                    }
                    Row {
                        spacing: KestrinTheme.spacing.xs
                        KestrinIcon { name: "campaign"; size: 16; color: KestrinTheme.adaptive.textMuted }
                        Label { textFormat: Text.PlainText; text: sheet.detail.audience || ""; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                    }
                    Row {
                        visible: (sheet.detail.creator || "") !== ""
                        spacing: KestrinTheme.spacing.xs
                        KestrinIcon { name: "person"; size: 16; color: KestrinTheme.adaptive.textMuted }
                        Label { textFormat: Text.PlainText; text: sheet.detail.creator || ""; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                    }
                    AnnouncementStatusChip {
                        sent: sheet.detail.sent === true
                        text: sheet.detail.status || ""
                    }
                }

                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: KestrinTheme.adaptive.outlineVariant }

                AnnouncementPhotoStrip {
                    id: detailStrip
                    objectName: "detailPhotoStrip"
                    Layout.fillWidth: true
                    visible: (sheet.detail.photoKeys || []).length > 0 && !detailStrip.empty
                    photoKeys: sheet.detail.photoKeys || []
                    thumbSize: 200
                    onOpened: url => sheet.photoRequested(url)
                }

                Label {
                    Layout.fillWidth: true
                    text: sheet.detail.body || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    lineHeight: 1.7
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.subtitle
                    color: KestrinTheme.adaptive.textPrimary
                }

                KestrinBusyButton {
                    objectName: "markRead"
                    visible: !sheet.isCleared
                    Layout.fillWidth: true
                    text: qsTr("Mark as read")
                    iconName: "check"
                    onClicked: {
                        const id = sheet.detail.announcementId
                        sheet.dismiss()
                        sheet.notices.clear(id)
                    }
                }
                KestrinBusyButton {
                    objectName: "moveBack"
                    visible: sheet.isCleared
                    Layout.fillWidth: true
                    text: qsTr("Move back to active")
                    iconName: "undo"
                    onClicked: {
                        const id = sheet.detail.announcementId
                        sheet.dismiss()
                        sheet.notices.unclear(id)
                    }
                }
                KestrinBusyButton {
                    objectName: "deleteAnnouncement"
                    visible: sheet.notices !== null && sheet.notices.canDelete
                    Layout.fillWidth: true
                    text: qsTr("Delete announcement")
                    iconName: "delete"
                    accent: KestrinTheme.pieces.destructive
                    onClicked: {
                        const id = sheet.detail.announcementId
                        sheet.dismiss()
                        sheet.notices.remove(id)
                    }
                }
            }
        }
    }
}
