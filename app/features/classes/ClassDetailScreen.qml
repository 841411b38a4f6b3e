import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Classes

// One class: a header in the class colour with its shortcuts, then its
// children in alphabetical order; a tap opens a child's profile.
Page {
    id: screen
    objectName: "classDetailScreen"

    property string classId
    property bool showBack: false
    // The router pages are pushed on (the class list hands its own when it
    // shows this screen inside itself).
    property var router: StackView.view ? StackView.view.router : null

    background: Rectangle { color: KestrinTheme.page }

    ClassDetailViewModel {
        id: vm
        classId: screen.classId
    }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    function open(location, extra) {
        if (screen.router)
            screen.router.push(location, extra)
    }

    // Loading: a block the height of the header and five rows.
    ColumnLayout {
        objectName: "classDetailLoading"
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.state.loading && !vm.notFound
        spacing: KestrinTheme.spacing.m
        ShimmerCard {
            Layout.fillWidth: true
            implicitHeight: 190
        }
        ShimmerList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            count: 5
            itemHeight: 68
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "classDetailError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData && !vm.notFound
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    // The header and the children are made in the background.
    KestrinScreenContent {
        id: content
        objectName: "classDetailContent"
        document: Qt.resolvedUrl("ClassDetailContent.qml")
        viewModel: vm
    }
    Binding {
        target: content.item
        when: content.item !== null
        property: "showBack"
        value: screen.showBack
    }
    Connections {
        target: content.item
        function onOpenRequested(location) { screen.open(location, undefined) }
        function onBackRequested() { if (screen.router) screen.router.pop() }
    }

    KestrinNotFound {
        anchors.fill: parent
        z: 2
        visible: vm.notFound
        router: screen.router
    }
}
