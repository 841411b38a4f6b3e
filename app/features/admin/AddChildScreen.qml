import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Add child: names, date of birth, gender, class, photo consent and health
// notes of a new child; after the save the link-to-family sheet opens, then
// the screen tells the result and closes.
KestrinScaffold {
    id: screen
    objectName: "addChildScreen"
    title: qsTr("Add Child")

    // The class to preselect ("/add-child?classId=…"); none without one.
    property var classId

    AddChildViewModel {
        id: vm
        requestedClassId: screen.classId ? String(screen.classId) : ""
        onMessage: text => SnackBar.show(text)
        onLinkRequested: (childId, fullName) => vm.linkSheetOpened(linkSheet.openFor(childId, fullName))
        onFinished: screen.goBack()
    }

    actions: [
        KestrinBusyButton {
            objectName: "saveChildAction"
            flat: true
            text: qsTr("Save")
            busy: vm.submitting
            enabled: !vm.submitting
            onClicked: vm.submit()
        }
    ]

    KestrinDatePicker {
        id: datePicker
        objectName: "dateOfBirthPicker"
        firstDate: vm.pickerFirstDate
        lastDate: vm.pickerLastDate
        initialDate: vm.pickerInitialDate
        onPicked: date => vm.dateOfBirth = date
    }

    KestrinBottomSheet {
        id: linkSheet
        objectName: "linkFamilySheet"
        dismissOnOutsideClick: false
        property string childId
        property string childName
        function openFor(id, name) {
            linkSheet.childId = id
            linkSheet.childName = name
            return linkSheet.show(null)
        }
        sheetContent: Component {
            LinkFamilySheet {
                childId: linkSheet.childId
                childName: linkSheet.childName
            }
        }
    }

    Flickable {
        id: flick
        objectName: "addChildForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 2 * KestrinTheme.spacing.xl
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: KestrinTheme.spacing.l
            width: Math.min(flick.width - 2 * KestrinTheme.spacing.l, 680)
            spacing: KestrinTheme.spacing.m

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("PERSONAL INFO") }
            KestrinTextField {
                objectName: "firstNameField"
                Layout.fillWidth: true
                label: qsTr("First Name")
                inputMethodHints: Qt.ImhNoPredictiveText
                text: vm.firstName
                errorText: vm.firstNameError
                onTextEdited: vm.firstName = text
            }
            KestrinTextField {
                objectName: "lastNameField"
                Layout.fillWidth: true
                label: qsTr("Last Name")
                text: vm.lastName
                errorText: vm.lastNameError
                onTextEdited: vm.lastName = text
            }
            ItemDelegate {
                id: dobTile
                objectName: "dateOfBirthField"
                Layout.fillWidth: true
                padding: KestrinTheme.spacing.m
                background: Rectangle {
                    radius: KestrinTheme.radius.field
                    color: dobTile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.input.fill
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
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
                            text: vm.dateOfBirthText !== "" ? vm.dateOfBirthText : qsTr("Tap to select")
                            font: KestrinTheme.text.bodyLarge.font
                            color: vm.dateOfBirthText !== "" ? KestrinTheme.adaptive.textPrimary
                                                             : KestrinTheme.adaptive.textMuted
                        }
                    }
                    KestrinIcon { name: "calendar_today"; color: KestrinTheme.adaptive.textSecondary }
                }
                onClicked: datePicker.open()
            }
            KestrinDropdownField {
                objectName: "genderField"
                Layout.fillWidth: true
                label: qsTr("Gender")
                model: vm.genderChoices
                value: vm.gender
                errorText: vm.genderError
                onActivated: value => vm.gender = value
            }

            KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("CLASS") }
            ProgressBar {
                objectName: "classesLoading"
                Layout.fillWidth: true
                indeterminate: true
                visible: vm.classesLoading
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: vm.classesError !== ""
                wrapMode: Text.Wrap
                text: qsTr("Error: %1").arg(vm.classesError)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.pieces.destructive
            }
            KestrinDropdownField {
                objectName: "classField"
                Layout.fillWidth: true
                visible: vm.classesLoaded
                label: qsTr("Class")
                model: vm.classChoices
                value: vm.classId
                errorText: vm.classError
                onActivated: value => vm.classId = value
            }

            KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("PERMISSIONS") }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: consentRow.implicitHeight + 2 * KestrinTheme.spacing.m
                radius: KestrinTheme.radius.field
                color: KestrinTheme.input.fill
                Item {
                    id: consentRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: KestrinTheme.spacing.m
                    implicitHeight: Math.max(consentTexts.implicitHeight, consentSwitch.implicitHeight)
                    Column {
                        id: consentTexts
                        anchors.left: parent.left
                        anchors.right: consentSwitch.left
                        anchors.rightMargin: KestrinTheme.spacing.m
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            width: parent.width
                            text: qsTr("Photo Consent")
                            font: KestrinTheme.text.bodyLarge.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: qsTr("Parent consents to photos of this child")
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    Switch {
                        id: consentSwitch
                        objectName: "photoConsentSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        Material.accent: KestrinTheme.scheme.primary
                        checked: vm.photoConsent
                        onToggled: vm.photoConsent = checked
                    }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("HEALTH NOTES") }
            KestrinTextArea {
                objectName: "medicalNotesField"
                Layout.fillWidth: true
                label: qsTr("Medical Notes (optional)")
                placeholderText: qsTr("Allergies, conditions, medications…")
                minLines: 3
                maxLines: 3
                text: vm.medicalNotes
                onTextEdited: vm.medicalNotes = text
            }
            KestrinTextArea {
                objectName: "dietaryNotesField"
                Layout.fillWidth: true
                label: qsTr("Dietary Notes (optional)")
                placeholderText: qsTr("Dietary restrictions, preferences…")
                minLines: 3
                maxLines: 3
                text: vm.dietaryNotes
                onTextEdited: vm.dietaryNotes = text
            }

            KestrinBusyButton {
                objectName: "addChildButton"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.s
                text: qsTr("Add Child")
                busy: vm.submitting
                enabled: !vm.submitting
                onClicked: vm.submit()
            }
        }
    }
}
