import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The school details sheet: name (required), address, phone and e-mail.
Item {
    id: root
    objectName: "editSchoolSheet"

    property KestrinBottomSheet sheet
    property string schoolId
    property string name
    property string address
    property string phone
    property string email

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 520

    EditSchoolViewModel {
        id: vm
        schoolId: root.schoolId
        name: root.name
        address: root.address
        phone: root.phone
        email: root.email
        onMessage: text => SnackBar.show(text)
        onSaved: {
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
            text: qsTr("Edit School Details")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        KestrinTextField {
            objectName: "schoolNameField"
            Layout.fillWidth: true
            label: qsTr("School name")
            iconName: "school"
            inputMethodHints: Qt.ImhNone
            text: root.name
            errorText: vm.nameError
            onTextEdited: vm.name = text
        }
        KestrinTextArea {
            objectName: "schoolAddressField"
            Layout.fillWidth: true
            label: qsTr("Address")
            iconName: "location_on"
            maxLines: 2
            text: root.address
            onTextEdited: vm.address = text
        }
        // One under the other on a narrow sheet.
        KestrinFieldRow {
            stackBelow: 440 - 2 * KestrinTheme.spacing.xl
            KestrinTextField {
                objectName: "schoolPhoneField"
                label: qsTr("Phone")
                iconName: "phone"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: root.phone
                onTextEdited: vm.phone = text
            }
            KestrinTextField {
                objectName: "schoolEmailField"
                label: qsTr("Email")
                iconName: "email"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: root.email
                onTextEdited: vm.email = text
            }
        }
        KestrinBusyButton {
            objectName: "saveSchoolButton"
            Layout.fillWidth: true
            text: qsTr("Save Changes")
            busy: vm.busy
            onClicked: vm.save()
        }
    }
}
