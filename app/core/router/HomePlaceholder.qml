import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App

// Stands at "/home" until the main shell takes its place.
Page {
    objectName: "homePlaceholder"
    background: null
    Label {
        anchors.centerIn: parent
        text: qsTr("Home")
        font.pixelSize: KestrinTheme.text.headlineLarge.size
    }
}
