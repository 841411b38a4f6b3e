import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The router's standard page for a location it cannot show.
Page {
    id: page
    property string location
    property string error
    // The router that shows this page (none when it stands on its own).
    readonly property Router router: StackView.view ? StackView.view.router : null

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Page Not Found")
            font.pixelSize: KestrinTheme.text.headlineLarge.size
            font.bold: true
        }
        Label {
            textFormat: Text.PlainText
            objectName: "routerErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.error
            opacity: 0.7
        }
        KestrinFilledButton {
            objectName: "routerErrorHome"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Home")
            enabled: page.router !== null
            onClicked: page.router.go("/")
        }
    }
}
