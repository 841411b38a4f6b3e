import QtQuick
import QtQuick.Controls
import Kestrin.App

ApplicationWindow {
    id: window
    width: 1280
    height: 820
    minimumWidth: 720
    minimumHeight: 560
    visible: true
    title: KestrinStaffApp.title
    color: KestrinStaffApp.dark ? "#FF141218" : "#FFFAF8F4"

    Label {
        objectName: "homeLabel"
        anchors.centerIn: parent
        text: qsTr("Home")
        color: KestrinStaffApp.dark ? "#FFFFFFFF" : "#FF1C1B1F"
        font.pixelSize: 24
    }
}
