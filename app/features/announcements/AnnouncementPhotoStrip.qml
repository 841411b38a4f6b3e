import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// The photos of a notice, loaded once when shown.
// With a `limit` (a tile's preview): a row of the first `limit` photos, then
// "+N" for the rest; an empty strip of the thumbnails' height while loading.
// Without one (the detail sheet): every photo in a list that scrolls
// sideways; a small spinner in a lower strip until the first one arrives.
Item {
    id: strip

    property var photoKeys: []
    property int limit: 0
    property real thumbSize: 60
    // The height of the strip while nothing has arrived yet (a list only).
    property real loadingHeight: 120
    signal opened(string url)

    readonly property bool scrolls: limit === 0
    readonly property string moreText: urls.moreText
    // Loaded without a single photo: the strip shows nothing.
    readonly property bool empty: urls.empty
    readonly property bool waiting: !urls.loaded && urls.urls.length === 0

    // Loaded without a single photo: nothing at all, "+N" included. A row
    // wider than the strip keeps a lane under its photos for its scroll bar.
    implicitHeight: urls.empty ? 0 : (scrolls && waiting ? loadingHeight : thumbSize + barLane)
    readonly property real barLane: scrolls && photoBar.policy !== ScrollBar.AlwaysOff ? photoBar.implicitHeight : 0

    AnnouncementPhotoUrls {
        id: urls
        photoKeys: strip.photoKeys
        limit: strip.limit
    }

    // The tile's preview.
    Row {
        objectName: "photoPreviewRow"
        visible: !strip.scrolls && !urls.empty
        spacing: 6
        Repeater {
            model: strip.scrolls ? [] : urls.urls
            delegate: KestrinNetworkImage {
                required property string modelData
                width: strip.thumbSize
                height: strip.thumbSize
                storageKey: modelData
                radius: KestrinTheme.radius.snackBar
            }
        }
        Rectangle {
            objectName: "morePhotosBox"
            visible: strip.moreText !== ""
            width: strip.thumbSize
            height: strip.thumbSize
            radius: KestrinTheme.radius.snackBar
            color: KestrinTheme.adaptive.surfaceVariant
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: strip.moreText
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
    }

    // The sheet's photos.
    BusyIndicator {
        objectName: "photoStripLoading"
        anchors.centerIn: parent
        visible: strip.scrolls && strip.waiting
        running: visible
        width: 24
        height: 24
    }
    KestrinListView {
        id: photoList
        objectName: "photoStripList"
        anchors.fill: parent
        visible: strip.scrolls && !strip.waiting
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.scrolls ? urls.urls : []
        ScrollBar.horizontal: ScrollBar {
            id: photoBar
            policy: photoList.contentWidth > photoList.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        delegate: KestrinNetworkImage {
            id: photo
            required property string modelData
            required property int index
            objectName: "stripPhoto" + index
            width: strip.thumbSize
            height: strip.thumbSize
            storageKey: modelData
            radius: KestrinTheme.radius.snackBar
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: !photo.ready && !photo.broken
                running: visible
            }
            MouseArea {
                anchors.fill: parent
                onClicked: strip.opened(photo.modelData)
            }
        }
    }
}
