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
    color: KestrinStaffApp.dark ? "#FF1A1A1A" : "#FFFAF8F4"

    RouterView {
        objectName: "rootRouterView"
        anchors.fill: parent
        pageStack: KestrinStaffApp.router.stack
    }
}
