import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Profile

// The change-password sheet: the new password twice, checked when the button
// is pressed; a refused change keeps both fields and says so above them.
Item {
    id: root
    objectName: "changePasswordSheet"

    property KestrinBottomSheet sheet

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 480

    ChangePasswordViewModel {
        id: vm
        onChanged: text => {
            SnackBar.show(text)
            if (root.sheet)
                root.sheet.finish(true)
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.l

        Label {
            Layout.fillWidth: true
            text: qsTr("Change Password")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Rectangle {
            objectName: "passwordError"
            visible: vm.errorMessage !== ""
            Layout.fillWidth: true
            implicitHeight: errorText.implicitHeight + KestrinTheme.spacing.m * 2
            radius: KestrinTheme.radius.field
            color: KestrinTheme.adaptive.errorTint
            Label {
                id: errorText
                textFormat: Text.PlainText
                anchors { fill: parent; margins: KestrinTheme.spacing.m }
                text: vm.errorMessage
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.pieces.destructive
            }
        }
        KestrinTextField {
            objectName: "newPasswordField"
            Layout.fillWidth: true
            label: qsTr("New Password")
            iconName: "lock"
            echoMode: vm.newPasswordHidden ? TextInput.Password : TextInput.Normal
            errorText: vm.newPasswordError
            trailingIconName: vm.newPasswordHidden ? "visibility" : "visibility_off"
            onTrailingClicked: vm.toggleNewPasswordHidden()
            onTextEdited: vm.newPassword = text
        }
        KestrinTextField {
            objectName: "confirmPasswordField"
            Layout.fillWidth: true
            label: qsTr("Confirm New Password")
            iconName: "lock"
            echoMode: vm.confirmPasswordHidden ? TextInput.Password : TextInput.Normal
            errorText: vm.confirmPasswordError
            trailingIconName: vm.confirmPasswordHidden ? "visibility" : "visibility_off"
            onTrailingClicked: vm.toggleConfirmPasswordHidden()
            onTextEdited: vm.confirmPassword = text
            onAccepted: vm.save()
        }
        KestrinBusyButton {
            objectName: "updatePasswordButton"
            Layout.fillWidth: true
            text: qsTr("Update Password")
            busy: vm.saving
            enabled: !vm.saving
            onClicked: vm.save()
        }
    }
}
