import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// Stands for a screen that is not in the app yet: its title and a note.
Page {
    id: screen
    objectName: "comingSoonScreen"

    property var arguments: ({})
    // The router that shows this page (none when it stands on its own).
    readonly property Router router: StackView.view ? StackView.view.router : null

    background: Rectangle { color: KestrinTheme.page }

    header: ToolBar {
        implicitHeight: 56
        background: Rectangle { color: KestrinTheme.appBar.background }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                visible: screen.router !== null && screen.router.canPop && screen.StackView.index > 0
                icon.source: "image://asset/icons/back.svg"
                icon.color: KestrinTheme.appBar.iconColor
                onClicked: screen.router.pop()
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 16
                text: screen.title
                font: KestrinTheme.appBar.titleStyle.font
                color: KestrinTheme.appBar.titleStyle.color
                elide: Text.ElideRight
            }
        }
    }

    KestrinEmptyState {
        anchors.fill: parent
        icon: "construction"
        title: screen.title
        subtitle: qsTr("This screen is coming soon.")
    }
}
