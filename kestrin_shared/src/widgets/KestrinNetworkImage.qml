import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A picture from the network image cache: a storage key (signed by the photos
// function) or a web address shown as it is. A plain panel while it loads,
// with a small spinner until the key's address is known; a broken-picture
// icon when it cannot be loaded; the picture, cut to the item, once it is
// there. Rounded with `radius`, or round with `circle`.
Item {
    id: root

    property string storageKey
    // Keys of avatars are signed with their own action.
    property bool avatarKey: false
    property real radius: 0
    property bool circle: false
    property int fillMode: Image.PreserveAspectCrop
    // A failed picture shows the broken icon; off, it keeps its spinner.
    property bool showBroken: true

    readonly property alias loader: logic
    readonly property int status: logic.status
    readonly property bool ready: logic.status === KestrinNetworkImageLoader.Ready
    readonly property bool broken: logic.status === KestrinNetworkImageLoader.Broken
    readonly property url shownUrl: logic.shownUrl

    implicitWidth: 96
    implicitHeight: 96

    KestrinNetworkImageLoader {
        id: logic
        storageKey: root.storageKey
        avatarKey: root.avatarKey
        shape: root.circle ? KestrinNetworkImageLoader.Circle
                           : (root.radius > 0 && root.fillMode === Image.PreserveAspectCrop
                              ? KestrinNetworkImageLoader.Rounded : KestrinNetworkImageLoader.Plain)
        cornerFraction: root.width > 0 ? root.radius / root.width : 0
    }

    Rectangle {
        objectName: "networkImagePlaceholder"
        anchors.fill: parent
        visible: !photo.visible
        radius: root.circle ? width / 2 : root.radius
        color: KestrinTheme.adaptive.surfaceVariant
    }

    Image {
        id: photo
        objectName: "networkImagePhoto"
        anchors.fill: parent
        visible: root.ready && status === Image.Ready
        source: logic.imageSource
        fillMode: logic.shape === KestrinNetworkImageLoader.Plain ? root.fillMode : Image.Stretch
        sourceSize: logic.shape === KestrinNetworkImageLoader.Plain
                    ? Qt.size(0, 0) : Qt.size(Math.max(1, Math.ceil(root.width)), Math.max(1, Math.ceil(root.height)))
        asynchronous: true
        smooth: true
        clip: logic.shape === KestrinNetworkImageLoader.Plain
        onStatusChanged: {
            if (status === Image.Error)
                logic.imageFailed();
        }
    }

    BusyIndicator {
        objectName: "networkImageSpinner"
        anchors.centerIn: parent
        width: Math.min(root.width, root.height) * 0.3
        height: width
        visible: logic.status === KestrinNetworkImageLoader.Signing || (root.broken && !root.showBroken)
        running: visible
    }

    KestrinIcon {
        objectName: "networkImageBroken"
        anchors.centerIn: parent
        visible: root.broken && root.showBroken
        name: "broken_image"
        size: Math.max(1, Math.min(root.width, root.height) * 0.4)
        color: KestrinTheme.adaptive.textMuted
    }
}
