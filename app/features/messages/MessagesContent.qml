import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Messages

// What the conversations' screen shows under its bar: the list, its empty
// and error states, and the sheets that start a new conversation. The screen
// makes it in the background as it opens (its documents compiled off the GUI
// thread), and opens the conversations it names.
Item {
    id: page

    required property MessagesViewModel vm

    // A conversation tapped in the list, and one the new-conversation sheet made.
    signal threadChosen(string threadId, string subject, bool closed)
    signal threadMade(string location, string subject)

    function startNewThread() { newThread.show() }

    ChildPickerSheet { id: childPicker }
    NewThreadSheet {
        id: newThread
        picker: childPicker
        onCreated: (location, subject) => page.threadMade(location, subject)
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: vm.state.loading
        running: visible
    }

    Label {
        textFormat: Text.PlainText
        objectName: "threadsError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: vm.state.error
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.scheme.error
    }

    KestrinEmptyState {
        anchors.fill: parent
        visible: vm.state.hasData && vm.count === 0
        icon: "chat_bubble_outline"
        title: qsTr("No messages yet")
        subtitle: qsTr("Start a conversation with a parent.")
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.state.hasData && vm.count > 0
        refreshing: vm.refreshing
        onRefresh: vm.refresh()

        KestrinListView {
            id: list
            objectName: "threadList"
            anchors.fill: parent
            topMargin: KestrinTheme.spacing.l
            bottomMargin: 100
            spacing: KestrinTheme.spacing.s
            clip: true
            model: vm.threads
            delegate: Item {
                id: slot
                required property string threadId
                required property string subject
                required property string childName
                required property string lastBody
                required property bool hasLast
                required property string timeText
                required property bool unread
                required property string unreadText
                required property bool closed
                width: ListView.view.width
                implicitHeight: tile.implicitHeight
                ThreadTile {
                    id: tile
                    objectName: "thread_" + slot.threadId
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 760)
                    subject: slot.subject
                    childName: slot.childName
                    lastBody: slot.lastBody
                    hasLast: slot.hasLast
                    timeText: slot.timeText
                    unread: slot.unread
                    unreadText: slot.unreadText
                    closed: slot.closed
                    onClicked: page.threadChosen(slot.threadId, slot.subject, slot.closed)
                }
            }
        }
    }
}
