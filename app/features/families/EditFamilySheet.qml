import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Families

// The edit-family sheet: the family's name (required) and notes.
Item {
    id: root
    objectName: "editFamilyContent"

    property KestrinBottomSheet sheet
    property string familyId
    property string familyName
    property string familyNotes

    implicitWidth: 520
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

    EditFamilyViewModel {
        id: vm
        familyId: root.familyId
        name: root.familyName
        notes: root.familyNotes
        onSaved: if (root.sheet) root.sheet.finish(true)
        onFailed: (message) => SnackBar.show(message)
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.l

        Label {
            Layout.fillWidth: true
            text: qsTr("Edit Family")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        KestrinTextField {
            objectName: "familyNameField"
            Layout.fillWidth: true
            label: qsTr("Family name")
            text: root.familyName
            errorText: vm.nameError
            onTextEdited: vm.name = text
        }
        KestrinTextArea {
            objectName: "familyNotesField"
            Layout.fillWidth: true
            label: qsTr("Notes (optional)")
            text: root.familyNotes
            minLines: 2
            maxLines: 2
            onTextEdited: vm.notes = text
        }
        KestrinBusyButton {
            objectName: "saveFamilyButton"
            Layout.fillWidth: true
            text: qsTr("Save Changes")
            busy: vm.saving
            onClicked: vm.save()
        }
    }
}
