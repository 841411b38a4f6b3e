import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Families

// The new-family sheet: the surname (the family is named "<surname>
// Family") and optional notes; the backend makes the family's codes.
Item {
    id: root
    objectName: "createFamilyContent"

    property KestrinBottomSheet sheet
    signal created(string familyId)

    implicitWidth: 520
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

    CreateFamilyViewModel {
        id: vm
        onCreated: (familyId) => {
            if (root.sheet)
                root.sheet.finish(true)
            root.created(familyId)
        }
        onMessage: (text) => SnackBar.show(text)
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.l

        Label {
            Layout.fillWidth: true
            text: qsTr("New Family")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("A debtor code and family invite code will be auto-generated.")
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinTextField {
            objectName: "familySurname"
            Layout.fillWidth: true
            label: qsTr("Family surname")
            placeholderText: qsTr("e.g. Vantrel")
            errorText: vm.surnameError
            onTextEdited: vm.surname = text
        }
        KestrinTextArea {
            objectName: "familyNotes"
            Layout.fillWidth: true
            label: qsTr("Notes (optional)")
            placeholderText: qsTr("e.g. Parents separated, contact mom only")
            minLines: 2
            maxLines: 2
            onTextEdited: vm.notes = text
        }
        KestrinBusyButton {
            objectName: "createFamilyButton"
            Layout.fillWidth: true
            text: qsTr("Create Family")
            busy: vm.saving
            onClicked: vm.save()
        }
    }
}
