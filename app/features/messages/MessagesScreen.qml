import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Messages

// The conversations with parents, newest first, kept current while shown;
// a tap opens one, the button starts a new one.
KestrinScaffold {
    id: screen
    objectName: "messagesScreen"

    title: qsTr("Messages")

    MessagesViewModel { id: vm }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    function openThread(threadId, subject, closed) {
        screen.StackView.view.router.push(vm.locationOf(threadId), { subject: subject, isClosed: closed })
    }
    // A new conversation asked for before the list is made starts once it is.
    function startNewThread() { content.whenMade(page => page.startNewThread()); }

    fab: KestrinExtendedFab {
        objectName: "newThread"
        iconName: "edit"
        text: qsTr("New Message")
        accent: KestrinTheme.pieces.accentFill
        contentColor: KestrinTheme.pieces.onAccentFill
        onClicked: screen.startNewThread()
    }

    // The list and the sheets are made in the background, so that opening
    // the conversations for the first time draws no long frame.
    KestrinScreenContent {
        id: content
        objectName: "messagesContent"
        document: Qt.resolvedUrl("MessagesContent.qml")
        viewModel: vm
    }
    Connections {
        target: content.item
        function onThreadChosen(threadId, subject, closed) { screen.openThread(threadId, subject, closed) }
        function onThreadMade(location, subject) {
            screen.StackView.view.router.push(location, { subject: subject, isClosed: false })
        }
    }
}
