import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One square of the gallery: the photo cropped to fill it (a plain panel
// with a spinner until its signed address is known), and, when children are
// tagged on it, a small dark badge with their number. Tapping opens it once
// the photo is there; holding it says `held`.
Item {
    id: tile

    property string storageKey
    property int tagCount: 0
    readonly property bool ready: image.ready

    signal opened()
    signal held()

    KestrinNetworkImage {
        id: image
        anchors.fill: parent
        storageKey: tile.storageKey
        radius: KestrinTheme.radius.card
        showBroken: false
    }

    Rectangle {
        objectName: "tagBadge"
        visible: tile.tagCount > 0
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: KestrinTheme.spacing.xs
        radius: KestrinTheme.radius.chip
        color: KestrinTheme.overlay.scrim
        implicitWidth: badgeRow.implicitWidth + 2 * KestrinTheme.spacing.xs
        implicitHeight: badgeRow.implicitHeight + KestrinTheme.spacing.xs
        width: implicitWidth
        height: implicitHeight
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 2
            KestrinIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "child_care"
                size: KestrinTheme.icon.size * 0.7
                color: KestrinTheme.overlay.onScrim
            }
            Label {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: tile.tagCount
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.overlay.onScrim
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: tile.ready ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (tile.ready)
                tile.opened()
        }
        onPressAndHold: tile.held()
    }
}
