import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// What the announcements screen shows under its bar: the active ones, then
// those cleared here under "Past", with the sheet a tap opens. The screen
// makes it in the background as it opens, so that the tiles are made
// between frames rather than in the frame of the tap.
Item {
    id: page

    required property AnnouncementsViewModel vm

    AnnouncementDetailSheet {
        id: detailSheet
        notices: page.vm
        onPhotoRequested: url => {
            photoView.url = url
            photoView.open()
        }
    }

    // One photo, whole, over everything; a tap on it closes it.
    Popup {
        id: photoView
        property string url
        parent: Overlay.overlay
        modal: true
        dim: true
        padding: 0
        x: KestrinTheme.spacing.l
        y: KestrinTheme.spacing.l
        width: parent ? parent.width - 2 * KestrinTheme.spacing.l : 0
        height: parent ? parent.height - 2 * KestrinTheme.spacing.l : 0
        background: null
        KestrinNetworkImage {
            objectName: "photoWhole"
            anchors.fill: parent
            storageKey: photoView.url
            fillMode: Image.PreserveAspectFit
            MouseArea {
                anchors.fill: parent
                onClicked: photoView.close()
            }
        }
    }


    KestrinPullToRefresh {
        anchors.fill: parent
        visible: page.vm.state.hasData && page.vm.totalCount > 0
        onRefresh: page.vm.refresh()

        Flickable {
            id: flick
            objectName: "announcementList"
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: flick.contentHeight > flick.height }
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 100
            clip: true

            ColumnLayout {
                id: column
                x: (flick.width - width) / 2
                y: KestrinTheme.spacing.l
                width: Math.min(flick.width - 2 * KestrinTheme.spacing.l, 760)
                spacing: KestrinTheme.spacing.s

                ColumnLayout {
                    objectName: "allCaughtUp"
                    visible: page.vm.activeCount === 0
                    Layout.fillWidth: true
                    Layout.bottomMargin: 20
                    spacing: KestrinTheme.spacing.xs
                    KestrinIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "check_circle"
                        size: 36
                        color: KestrinTheme.scheme.primary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("All caught up!")
                        font: KestrinTheme.text.titleMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("No active announcements.")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }

                Repeater {
                    model: page.vm.active
                    delegate: KestrinSwipeRow {
                        id: row
                        required property string announcementId
                        required property string title
                        required property string body
                        required property bool urgent
                        required property bool schoolWide
                        required property string audience
                        required property string age
                        required property string status
                        required property bool sent
                        required property int photoCount
                        required property var photoKeys
                        objectName: "active_" + announcementId
                        Layout.fillWidth: true
                        actionText: qsTr("Clear")
                        actionIcon: "check_circle"
                        cornerRadius: KestrinTheme.radius.banner
                        onAction: page.vm.clear(row.announcementId)
                        AnnouncementTile {
                            width: parent.width
                            announcementId: row.announcementId
                            title: row.title
                            body: row.body
                            urgent: row.urgent
                            schoolWide: row.schoolWide
                            audience: row.audience
                            age: row.age
                            status: row.status
                            sent: row.sent
                            photoCount: row.photoCount
                            photoKeys: row.photoKeys
                            onClicked: detailSheet.openAnnouncement(row.announcementId, false)
                        }
                    }
                }

                RowLayout {
                    objectName: "pastHeader"
                    visible: page.vm.pastCount > 0
                    Layout.fillWidth: true
                    Layout.topMargin: KestrinTheme.spacing.m
                    spacing: KestrinTheme.spacing.m
                    Label {
                        textFormat: Text.PlainText
                        text: page.vm.pastHeader
                        font: KestrinTheme.pieces.sectionLabel.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: KestrinTheme.adaptive.outlineVariant }
                }

                Repeater {
                    model: page.vm.past
                    delegate: Item {
                        id: pastRow
                        required property string announcementId
                        required property string title
                        required property string body
                        required property bool urgent
                        required property bool schoolWide
                        required property string audience
                        required property string age
                        required property string status
                        required property bool sent
                        required property int photoCount
                        required property var photoKeys
                        Layout.fillWidth: true
                        implicitHeight: pastTile.implicitHeight
                        AnnouncementTile {
                            id: pastTile
                            objectName: "past_" + pastRow.announcementId
                            width: parent.width
                            cleared: true
                            announcementId: pastRow.announcementId
                            title: pastRow.title
                            body: pastRow.body
                            urgent: pastRow.urgent
                            schoolWide: pastRow.schoolWide
                            audience: pastRow.audience
                            age: pastRow.age
                            status: pastRow.status
                            sent: pastRow.sent
                            photoCount: pastRow.photoCount
                            photoKeys: pastRow.photoKeys
                            onClicked: detailSheet.openAnnouncement(pastRow.announcementId, true)
                        }
                    }
                }
            }
        }
        KestrinScrolling { flickable: flick; scrollBar: flick.ScrollBar.vertical }
    }
}
