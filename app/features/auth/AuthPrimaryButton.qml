import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The full-width, fully rounded button of the sign-in forms; shows a small
// progress circle instead of its text while busy.
Button {
    id: root
    property bool busy: false

    enabled: !busy
    implicitHeight: 52
    font.family: KestrinTheme.fontFamily
    font.pixelSize: KestrinTheme.filledButton.label.size
    font.weight: Font.Bold
    contentItem: Item {
        implicitHeight: 24
        Label {
            anchors.centerIn: parent
            visible: !root.busy
            text: root.text
            font: root.font
            color: KestrinTheme.filledButton.foreground
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: root.busy
            running: root.busy
            width: 24; height: 24
        }
    }
    background: Rectangle {
        radius: height / 2
        color: KestrinTheme.filledButton.background
        opacity: root.enabled ? (root.down ? 0.85 : 1) : 0.6
    }
}
