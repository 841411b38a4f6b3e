import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Messages

// One conversation: the messages by day, the input (or, closed, a banner)
// and the menu that closes or reopens it. Kept current while shown.
KestrinScaffold {
    id: screen
    objectName: "threadScreen"

    property string threadId
    property string subject: "Message"
    property bool isClosed: false

    title: screen.subject

    ThreadViewModel {
        id: vm
        threadId: screen.threadId
        isClosed: screen.isClosed
        onSent: if (content.item) content.item.scrollToEnd()
        onSendFailed: text => SnackBar.show(text, { floating: false, background: KestrinTheme.overlay.destructive })
    }

    titleItem: ColumnLayout {
        spacing: 0
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: screen.subject
            elide: Text.ElideRight
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.fontSize.subtitle
            font.weight: Font.Bold
            color: KestrinTheme.appBar.foreground
        }
        Label {
            textFormat: Text.PlainText
            objectName: "threadStatus"
            text: vm.statusText
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.fontSize.small
            color: vm.closed ? KestrinTheme.scheme.error : KestrinTheme.adaptive.textSecondary
        }
    }

    actions: [
        KestrinOverflowMenu {
            objectName: "threadMenu"
            KestrinMenuEntry {
                objectName: "closedEntry"
                text: vm.closed ? qsTr("Reopen conversation") : qsTr("Close conversation")
                iconName: vm.closed ? "lock_open" : "lock"
                onTriggered: vm.closed ? vm.reopenConversation() : vm.closeConversation()
            }
        }
    ]

    // The messages and the input are made in the background, so that opening
    // a conversation for the first time draws no long frame.
    KestrinScreenContent {
        id: content
        objectName: "threadContent"
        document: Qt.resolvedUrl("ThreadContent.qml")
        viewModel: vm
    }
}
