import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import QtQuick.Controls.impl
import QtQuick.Layouts
import Kestrin.App
import Kestrin.Features.Auth

Page {
    id: screen
    objectName: "waitingScreen"
    WaitingViewModel { id: vm }

    background: Rectangle { color: KestrinTheme.page }

    // Centred; a window too short for it scrolls it.
    Flickable {
        id: scroller
        objectName: "waitingScroller"
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 96, height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 48, 440)
            x: (scroller.width - width) / 2
            y: Math.max(48, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 96; height: 96; radius: width / 2
                color: KestrinTheme.adaptive.primaryTint
                IconImage {
                    anchors.centerIn: parent
                    width: 44; height: 44
                    sourceSize: Qt.size(44, 44)
                    source: "image://asset/icons/hourglass.svg"
                    color: KestrinTheme.textButton.foreground
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                text: qsTr("Almost there!")
                color: KestrinTheme.adaptive.textPrimary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.displayMedium.size
                font.weight: Font.Bold
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Your account has been created, but you haven't been added to a school yet.")
                color: KestrinTheme.adaptive.textPrimary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.bodyLarge.size
                font.weight: Font.Medium
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Ask your school administrator to add your email address to the school.")
                color: KestrinTheme.adaptive.textSecondary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.bodyMedium.size
                font.weight: Font.Medium
            }
            Rectangle {
                objectName: "emailCard"
                visible: vm.hasUser
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: cardRow.implicitHeight + 32
                radius: KestrinTheme.card.radius
                color: KestrinTheme.card.color
                RowLayout {
                    id: cardRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 14
                    Rectangle {
                        width: 40; height: 40; radius: width / 2
                        color: KestrinTheme.adaptive.primaryTint
                        IconImage {
                            anchors.centerIn: parent
                            width: 20; height: 20
                            sourceSize: Qt.size(20, 20)
                            source: "image://asset/icons/person.svg"
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: qsTr("Your registered email")
                            color: KestrinTheme.adaptive.textSecondary
                            font.family: KestrinTheme.fontFamily
                            font.pixelSize: KestrinTheme.text.labelMedium.size
                            font.weight: Font.DemiBold
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "registeredEmail"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: vm.email
                            color: KestrinTheme.adaptive.textPrimary
                            font.family: KestrinTheme.fontFamily
                            font.pixelSize: KestrinTheme.text.titleLarge.size
                            font.weight: Font.Bold
                        }
                    }
                }
            }
            KestrinBusyButton {
                objectName: "checkAgainButton"
                Layout.fillWidth: true
                Layout.topMargin: 28
                text: qsTr("Check again")
                iconName: "refresh"
                onClicked: vm.checkAgain()
            }
            KestrinOutlinedButton {
                objectName: "signOutButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: qsTr("Sign out")
                tint: KestrinTheme.adaptive.textPrimary
                onClicked: vm.signOut()
            }
        }
    }
}
