import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App

// Fills a detail screen whose location names nothing that exists: says so,
// and offers the way back (to the screen before, or home when there is none).
Rectangle {
    id: root
    objectName: "notFound"

    // The router that shows the screen.
    property var router: null

    color: KestrinTheme.page

    function goBack() {
        if (!root.router)
            return
        if (root.router.canPop)
            root.router.pop()
        else
            root.router.go("/")
    }

    KestrinEmptyState {
        anchors.centerIn: parent
        width: parent.width
        icon: "search_off"
        title: qsTr("Not found")
        subtitle: qsTr("What this page should show does not exist, or is no longer there.")
        actionLabel: qsTr("Back")
        actionIcon: "arrow_back"
        action: root.goBack
    }
}
