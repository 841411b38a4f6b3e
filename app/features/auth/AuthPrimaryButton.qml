import QtQuick
import QtQuick.Controls

// The full-width, fully rounded button of the sign-in forms; shows a small
// progress circle instead of its text while busy.
Button {
    id: root
    property AuthPalette colours
    property bool busy: false

    enabled: !busy
    implicitHeight: 52
    font.family: colours.font
    font.pixelSize: 15
    font.weight: Font.Bold
    contentItem: Item {
        implicitHeight: 24
        Label {
            anchors.centerIn: parent
            visible: !root.busy
            text: root.text
            font: root.font
            color: root.colours.textOnPrimary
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
        color: root.colours.filledButton
        opacity: root.enabled ? (root.down ? 0.85 : 1) : 0.6
    }
}
