import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Children

// One child: while it loads, a spinner; then its profile (ChildProfileContent:
// the header, the tabs, the tab chosen, which stays while the child reloads
// after an edit or a new photo); the edit sheet.
Page {
    id: screen
    objectName: "childProfileScreen"

    property string childId
    readonly property var router: StackView.view ? StackView.view.router : null

    background: Rectangle { color: KestrinTheme.page }

    ChildProfileViewModel {
        id: vm
        childId: screen.childId
    }

    function open(location, extra) {
        if (screen.router)
            screen.router.push(location, extra)
    }

    BusyIndicator {
        objectName: "childLoading"
        anchors.centerIn: parent
        running: visible
        visible: vm.state.loading && !vm.notFound
        Material.accent: vm.accentColour
    }

    Label {
        textFormat: Text.PlainText
        objectName: "childError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData && !vm.notFound
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    // The profile under its states, made in the background.
    KestrinScreenContent {
        id: content
        objectName: "childProfileContent"
        document: Qt.resolvedUrl("ChildProfileContent.qml")
        viewModel: vm
    }
    Connections {
        target: content.item
        function onOpenRequested(location, extra) { screen.open(location, extra) }
        function onBackRequested() { if (screen.router) screen.router.pop() }
        function onEditRequested() { editSheet.show(null) }
    }

    KestrinBottomSheet {
        id: editSheet
        objectName: "childEditSheet"
        sheetContent: Component {
            ChildEditSheet {
                childId: vm.childId
                onSaved: (classIdWhenOpened) => vm.childSaved(classIdWhenOpened)
            }
        }
    }

    KestrinNotFound {
        anchors.fill: parent
        z: 2
        visible: vm.notFound
        router: screen.router
    }
}
