import QtQuick
import QtQuick.Controls

// A short message at the bottom of the screen for a few seconds.
Rectangle {
    id: root
    property AuthPalette colours
    function show(message) {
        text.text = message
        visible = true
        hide.restart()
    }

    visible: false
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 48, text.implicitWidth + 48)
    height: text.implicitHeight + 28
    radius: 12
    color: colours.dark ? "#EDEDED" : "#2D3A2E"

    Label {
        id: text
        objectName: "snackBarText"
        anchors.centerIn: parent
        width: parent.width - 48
        wrapMode: Text.Wrap
        color: root.colours.dark ? "#2D3A2E" : "#FFFFFF"
        font.family: root.colours.font
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    Timer { id: hide; interval: 4000; onTriggered: root.visible = false }
}
