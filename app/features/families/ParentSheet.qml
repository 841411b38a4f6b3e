import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Families

// The add-parent and edit-parent sheets: names, relationship, contact
// details and the emergency flag. With a parent id it edits that record;
// a linked account's e-mail stays as it is.
Item {
    id: root
    objectName: "parentSheetContent"

    property KestrinBottomSheet sheet
    property string familyId
    property string parentId
    property color accent: KestrinTheme.scheme.primary

    implicitWidth: 560
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

    ParentFormViewModel {
        id: vm
        familyId: root.familyId
        parentId: root.parentId
        onSaved: if (root.sheet) root.sheet.finish(true)
        onFailed: (message) => SnackBar.show(message)
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.l

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: vm.editing ? qsTr("Edit Parent") : qsTr("Add Parent / Guardian")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        KestrinFieldRow {
            KestrinTextField {
                objectName: "parentFirstName"
                label: qsTr("First Name")
                text: vm.firstName
                errorText: vm.firstNameError
                onTextEdited: vm.firstName = text
            }
            KestrinTextField {
                objectName: "parentLastName"
                label: qsTr("Last Name")
                text: vm.lastName
                errorText: vm.lastNameError
                onTextEdited: vm.lastName = text
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            Repeater {
                model: vm.relationships
                delegate: KestrinChip {
                    id: chip
                    required property string value
                    required property string label
                    objectName: "relationship-" + value
                    kind: KestrinChips.Choice
                    text: chip.label
                    accent: root.accent
                    tint: 0.14
                    selected: vm.relationship === chip.value
                    onClicked: vm.relationship = chip.value
                }
            }
        }
        KestrinTextField {
            objectName: "parentEmail"
            Layout.fillWidth: true
            label: qsTr("Email address")
            iconName: "mail"
            text: vm.email
            // A linked account owns its address: shown, not editable.
            readOnly: vm.appLinked
            inputMethodHints: Qt.ImhEmailCharactersOnly
            trailingIconName: vm.appLinked ? "lock" : ""
            trailingToolTip: qsTr("Email can’t be changed after app is linked")
            onTextEdited: vm.email = text
        }
        KestrinTextField {
            objectName: "parentPhone"
            Layout.fillWidth: true
            label: qsTr("Phone number")
            iconName: "phone"
            text: vm.phone
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onTextEdited: vm.phone = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            CheckBox {
                objectName: "parentEmergency"
                Material.accent: root.accent
                checked: vm.emergency
                onToggled: vm.emergency = checked
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Emergency")
                    font: KestrinTheme.text.bodyLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    visible: !vm.editing
                    wrapMode: Text.Wrap
                    text: qsTr("Call this person if the primary parent can’t be reached")
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
        }
        KestrinBusyButton {
            objectName: "saveParentButton"
            Layout.fillWidth: true
            text: vm.editing ? qsTr("Save Changes") : qsTr("Add Parent")
            busy: vm.saving
            onClicked: vm.save()
        }
    }
}
