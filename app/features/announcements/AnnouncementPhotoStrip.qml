import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// The photos of a notice, loaded once when shown: a row of square images
// (the first `limit` of them, 0: all), then "+N" for the rest.
Item {
    id: strip

    property var photoKeys: []
    property int limit: 0
    property real thumbSize: 60
    signal opened(string url)

    readonly property string moreText: limit > 0 && photoKeys.length > limit ? "+" + (photoKeys.length - limit) : ""

    implicitHeight: urls.loaded && urls.urls.length === 0 && moreText === "" ? 0 : thumbSize

    AnnouncementPhotoUrls {
        id: urls
        photoKeys: strip.photoKeys
        limit: strip.limit
    }

    Row {
        spacing: KestrinTheme.spacing.s
        Repeater {
            model: urls.urls
            delegate: KestrinNetworkImage {
                required property string modelData
                width: strip.thumbSize
                height: strip.thumbSize
                storageKey: modelData
                radius: KestrinTheme.radius.snackBar
                // The tile's previews open the tile; the sheet's photos open themselves.
                MouseArea {
                    anchors.fill: parent
                    enabled: strip.limit === 0
                    onClicked: strip.opened(parent.modelData)
                }
            }
        }
        Rectangle {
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
}
