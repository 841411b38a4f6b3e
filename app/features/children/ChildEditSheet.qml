import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Children

// The edit sheet of a child: names, date of birth, gender, class, photo
// consent and notes, checked when "Save" is pressed. A refused save keeps
// everything entered and says why.
Item {
    id: root
    objectName: "childEditSheetContent"

    property KestrinBottomSheet sheet
    property string childId
    signal saved(string classIdWhenOpened)

    implicitWidth: 560
    implicitHeight: titleRow.implicitHeight + form.implicitHeight + KestrinTheme.spacing.xl * 2

    ChildEditViewModel {
        id: vm
        childId: root.childId
        onSaved: (classIdWhenOpened) => {
            root.saved(classIdWhenOpened)
            if (root.sheet)
                root.sheet.finish(true)
        }
        onFailed: (message) => SnackBar.show(message)
    }

    RowLayout {
        id: titleRow
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.leftMargin: KestrinTheme.spacing.xl
        anchors.rightMargin: KestrinTheme.spacing.l
        Label {
            Layout.fillWidth: true
            text: qsTr("Edit Child")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        KestrinBusyButton {
            objectName: "saveChild"
            flat: true
            text: qsTr("Save")
            busy: vm.saving
            onClicked: vm.save()
        }
    }
    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: titleRow.bottom; topMargin: KestrinTheme.spacing.s }
        height: KestrinTheme.divider.thickness
        color: KestrinTheme.divider.color
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: parent.bottom }
        contentHeight: form.implicitHeight + 2 * KestrinTheme.spacing.xl
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: KestrinTheme.spacing.xl
            y: KestrinTheme.spacing.l
            width: parent.width - 2 * KestrinTheme.spacing.xl
            spacing: KestrinTheme.spacing.l

            KestrinFieldRow {
                KestrinTextField {
                    objectName: "firstNameField"
                    label: qsTr("First Name")
                    text: vm.firstName
                    errorText: vm.firstNameError
                    onTextEdited: vm.firstName = text
                }
                KestrinTextField {
                    objectName: "lastNameField"
                    label: qsTr("Last Name")
                    text: vm.lastName
                    errorText: vm.lastNameError
                    onTextEdited: vm.lastName = text
                }
            }

            ItemDelegate {
                id: dobTile
                objectName: "dateOfBirthTile"
                Layout.fillWidth: true
                padding: KestrinTheme.spacing.m
                background: Rectangle {
                    radius: KestrinTheme.radius.field
                    color: dobTile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.input.fill
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "cake" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Date of Birth")
                            font: KestrinTheme.text.labelMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "dateOfBirthText"
                            Layout.fillWidth: true
                            text: vm.dateOfBirthText
                            font: KestrinTheme.text.bodyLarge.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }
                    KestrinIcon { name: "edit"; color: KestrinTheme.adaptive.textMuted }
                }
                onClicked: datePicker.open()
            }

            KestrinDropdownField {
                objectName: "genderField"
                Layout.fillWidth: true
                label: qsTr("Gender")
                model: vm.genderChoices
                value: vm.genderShown
                errorText: vm.genderError
                onActivated: (value) => vm.gender = value
            }

            ProgressBar {
                objectName: "classesLoading"
                Layout.fillWidth: true
                indeterminate: true
                visible: vm.classesLoading
            }
            KestrinDropdownField {
                objectName: "classField"
                Layout.fillWidth: true
                visible: vm.classesLoaded
                label: qsTr("Class")
                model: vm.classChoices
                value: vm.classShown
                errorText: vm.classError
                onActivated: (value) => vm.classId = value
            }

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Photo Consent")
                    font: KestrinTheme.text.bodyLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Switch {
                    objectName: "photoConsentSwitch"
                    Material.accent: KestrinTheme.scheme.primary
                    checked: vm.photoConsent
                    onToggled: vm.photoConsent = checked
                }
            }

            KestrinTextArea {
                objectName: "medicalNotesField"
                Layout.fillWidth: true
                label: qsTr("Medical Notes")
                placeholderText: qsTr("Any medical information…")
                minLines: 3
                maxLines: 3
                text: vm.medicalNotes
                onTextEdited: vm.medicalNotes = text
            }
            KestrinTextArea {
                objectName: "dietaryNotesField"
                Layout.fillWidth: true
                label: qsTr("Dietary Notes")
                placeholderText: qsTr("Dietary restrictions, preferences…")
                minLines: 3
                maxLines: 3
                text: vm.dietaryNotes
                onTextEdited: vm.dietaryNotes = text
            }
        }
    }

    KestrinDatePicker {
        id: datePicker
        objectName: "dateOfBirthPicker"
        firstDate: vm.pickerFirstDate
        lastDate: vm.pickerLastDate
        initialDate: vm.pickerInitialDate
        onPicked: (date) => vm.dateOfBirth = date
    }
}
