import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import QtQuick.Layouts
import Kestrin.App
import Kestrin.Features.Auth

Page {
    id: screen
    objectName: "signUpScreen"
    SignUpViewModel { id: vm }

    background: Rectangle { color: KestrinTheme.page }

    header: ToolBar {
        background: Item {}
        ToolButton {
            objectName: "backButton"
            icon.source: "image://asset/icons/back.svg"
            icon.color: KestrinTheme.adaptive.textSecondary
            onClicked: vm.back()
        }
    }

    // The shared section label, placed as the form's field labels are.
    component SectionLabel: KestrinSectionLabel {
        Layout.topMargin: 14
        Layout.bottomMargin: 8
        Layout.leftMargin: 4
    }

    // The whole form, its messages included, fits the standard window with
    // room to spare (a machine's fonts may draw a line a point taller); a
    // shorter window scrolls it.
    Flickable {
        id: scroller
        objectName: "signUpScroller"
        anchors.fill: parent
        contentHeight: form.y + form.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(parent.width - 48, 460)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            spacing: 0

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "image://asset/images/mascot.png"
                sourceSize: Qt.size(72, 72)
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: qsTr("Join your school")
                color: KestrinTheme.adaptive.textPrimary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.displayMedium.size
                font.weight: Font.Bold
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 6
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Enter the invite code your admin gave you")
                color: KestrinTheme.adaptive.textSecondary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.fontSize.subtitle
                font.weight: Font.Medium
            }
            AuthErrorBanner {
                Layout.fillWidth: true
                Layout.topMargin: 20
                message: vm.errorMessage
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: codeColumn.implicitHeight + 32
                radius: KestrinTheme.card.radius
                color: KestrinTheme.adaptive.primaryTint
                ColumnLayout {
                    id: codeColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    RowLayout {
                        spacing: 8
                        KestrinIcon {
                            objectName: "inviteCodeIcon"
                            source: "image://asset/icons/key.svg"
                            size: 18
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            text: qsTr("Invite Code")
                            font.capitalization: Font.AllUppercase
                            color: KestrinTheme.adaptive.textSecondary
                            font.family: KestrinTheme.fontFamily
                            font.pixelSize: KestrinTheme.text.labelMedium.size
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                        }
                    }
                    KestrinTextField {
                        id: codeField
                        objectName: "inviteCodeField"
                        Layout.fillWidth: true
                        placeholderText: "XXXX-XXXX"
                        horizontalAlignment: TextInput.AlignHCenter
                        fontFamily: KestrinTheme.codeFontFamily
                        fontPixelSize: KestrinTheme.fontSize.code
                        letterSpacing: 4
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        errorText: vm.inviteCodeError
                        onTextEdited: {
                            const shown = vm.formatInviteCode(text)
                            if (shown !== text)
                                text = shown
                            field.cursorPosition = text.length
                            vm.inviteCode = text
                        }
                    }
                }
            }
            SectionLabel { text: qsTr("YOUR NAME") }
            KestrinFieldRow {
                KestrinTextField {
                    id: firstNameField
                    objectName: "firstNameField"
                    placeholderText: qsTr("Name")
                    errorText: vm.firstNameError
                    onTextEdited: vm.firstName = text
                    onAccepted: surnameField.field.forceActiveFocus()
                }
                KestrinTextField {
                    id: surnameField
                    objectName: "surnameField"
                    placeholderText: qsTr("Surname")
                    errorText: vm.surnameError
                    onTextEdited: vm.surname = text
                    onAccepted: emailField.field.forceActiveFocus()
                }
            }
            SectionLabel { text: qsTr("EMAIL ADDRESS") }
            KestrinTextField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                iconSource: "image://asset/icons/mail.svg"
                placeholderText: vm.emailHint
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                errorText: vm.emailError
                onTextEdited: vm.email = text
                onAccepted: passwordField.field.forceActiveFocus()
            }
            SectionLabel { text: qsTr("PASSWORD") }
            KestrinTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                iconSource: "image://asset/icons/lock.svg"
                trailingIconSource: "image://asset/icons/" + (vm.passwordHidden ? "eye" : "eye_off") + ".svg"
                placeholderText: qsTr("Min. 8 characters")
                echoMode: vm.passwordHidden ? TextInput.Password : TextInput.Normal
                errorText: vm.passwordError
                onTextEdited: vm.password = text
                onTrailingClicked: vm.togglePasswordHidden()
                onAccepted: vm.createAccount()
            }
            KestrinBusyButton {
                objectName: "createAccountButton"
                Layout.fillWidth: true
                Layout.topMargin: 14
                busy: vm.busy
                text: qsTr("Create Account")
                onClicked: vm.createAccount()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 0
                Label {
                    text: qsTr("Already have an account?")
                    color: KestrinTheme.adaptive.textSecondary
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.text.bodyMedium.size
                    font.weight: Font.Medium
                }
                KestrinTextButton {
                    objectName: "signInLink"
                    text: qsTr("Sign in")
                    onClicked: vm.back()
                }
            }
        }
    }
}
