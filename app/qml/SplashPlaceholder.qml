import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// Stands for the splash screen while the app starts.
Item {
    objectName: "splashPlaceholder"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 96
            implicitHeight: 96
            radius: 48
            color: KestrinTheme.adaptive.primaryTint
            KestrinIcon {
                anchors.centerIn: parent
                name: "child_care"
                size: 48
                color: KestrinTheme.scheme.primary
            }
        }
        Label {
            objectName: "splashTitle"
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            text: "Kestrin Staff"
            font: KestrinTheme.text.displayLarge.font
            color: KestrinTheme.text.displayLarge.color
        }
        Label {
            objectName: "splashMessage"
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Getting your school day ready…")
            font: KestrinTheme.text.bodyLarge.font
            color: KestrinTheme.adaptive.textSecondary
        }
        BusyIndicator {
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
    }
}
