import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import QtQuick.Layouts
import Kestrin.App
import Kestrin.Features.Auth

Page {
    id: screen
    objectName: "loginScreen"
    LoginViewModel {
        id: vm
        onSnackBar: (message) => SnackBar.show(message, { floating: false })
    }

    background: Rectangle { color: KestrinTheme.page }

    Flickable {
        objectName: "loginScroller"
        anchors.fill: parent
        contentHeight: Math.max(form.implicitHeight + 96, height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(parent.width - 48, 420)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(48, (parent.height - implicitHeight) / 2)
            spacing: 0

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "image://asset/images/mascot.png"
                sourceSize: Qt.size(112, 112)
                Layout.preferredWidth: 112
                Layout.preferredHeight: 112
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: qsTr("Kestrin Staff")
                color: KestrinTheme.adaptive.textPrimary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.displayLarge.size
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.5
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                text: qsTr("Sign in to your school account")
                color: KestrinTheme.adaptive.textSecondary
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.bodyLarge.size
                font.weight: Font.Medium
            }
            AuthErrorBanner {
                Layout.fillWidth: true
                Layout.topMargin: 24
                message: vm.errorMessage
            }
            KestrinSectionLabel {
                Layout.topMargin: 28
                Layout.bottomMargin: 8
                Layout.leftMargin: 4
                text: qsTr("Email address")
            }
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
            KestrinSectionLabel {
                Layout.topMargin: 18
                Layout.bottomMargin: 8
                Layout.leftMargin: 4
                text: qsTr("Password")
            }
            KestrinTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                iconSource: "image://asset/icons/lock.svg"
                trailingIconSource: "image://asset/icons/" + (vm.passwordHidden ? "eye" : "eye_off") + ".svg"
                placeholderText: "••••••••"
                echoMode: vm.passwordHidden ? TextInput.Password : TextInput.Normal
                errorText: vm.passwordError
                onTextEdited: vm.password = text
                onTrailingClicked: vm.togglePasswordHidden()
                onAccepted: vm.signIn()
            }
            KestrinTextButton {
                objectName: "forgotPasswordButton"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 4
                text: qsTr("Forgot password?")
                onClicked: vm.forgotPassword()
            }
            KestrinBusyButton {
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                busy: vm.busy
                text: qsTr("Sign In")
                onClicked: vm.signIn()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                spacing: 0
                Label {
                    text: qsTr("Have an invite code?")
                    color: KestrinTheme.adaptive.textSecondary
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.text.bodyMedium.size
                    font.weight: Font.Medium
                }
                KestrinTextButton {
                    objectName: "signUpButton"
                    text: qsTr("Sign up")
                    onClicked: vm.openSignUp()
                }
            }
        }
    }
}
