import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A short message at the bottom of the screen for a few seconds.
Rectangle {
    id: root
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
    radius: KestrinTheme.radius.snackBar
    color: KestrinTheme.adaptive.textPrimary

    Label {
        id: text
        objectName: "snackBarText"
        anchors.centerIn: parent
        width: parent.width - 48
        wrapMode: Text.Wrap
        color: KestrinTheme.page
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.bodyMedium.size
        font.weight: Font.DemiBold
    }
    Timer { id: hide; interval: 4000; onTriggered: root.visible = false }
}
