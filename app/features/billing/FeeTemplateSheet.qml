import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The fee template form: name, amount, class, category, type, the sibling
// discount and (when editing) whether the template is active; creates the
// template, saves the changes of one, or deletes it after asking.
Item {
    id: root
    objectName: "feeTemplateSheet"

    property KestrinBottomSheet sheet
    property string templateId

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 560

    FeeTemplateSheetViewModel {
        id: vm
        templateId: root.templateId
        onMessage: text => SnackBar.show(text, { floating: true })
        onDone: {
            if (root.sheet)
                root.sheet.finish(true)
        }
    }

    Flickable {
        id: flick
        objectName: "feeTemplateForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
            anchors.topMargin: KestrinTheme.spacing.s
            spacing: KestrinTheme.spacing.m

            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: vm.editing ? qsTr("Edit Fee Template") : qsTr("New Fee Template")
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            KestrinTextField {
                objectName: "templateNameField"
                Layout.fillWidth: true
                label: qsTr("Name")
                placeholderText: qsTr("e.g. Monthly Tuition, Art Class Fee")
                text: vm.name
                errorText: vm.nameError
                onTextEdited: vm.name = text
            }
            KestrinTextField {
                objectName: "templateAmountField"
                Layout.fillWidth: true
                label: qsTr("Amount (R)")
                prefix: "R "
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: vm.amount
                errorText: vm.amountError
                onTextEdited: vm.amount = text
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: vm.classesLoading
                indeterminate: true
            }
            Label {
                textFormat: Text.PlainText
                objectName: "classesError"
                Layout.fillWidth: true
                visible: vm.classesError !== ""
                text: vm.classesError
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinDropdownField {
                objectName: "templateClassField"
                Layout.fillWidth: true
                visible: !vm.classesLoading && vm.classesError === ""
                label: qsTr("Class (optional)")
                helperText: qsTr("Leave empty for all classes")
                iconName: "class"
                model: vm.classChoices
                value: vm.classId
                onActivated: value => vm.classId = (value === undefined || value === null) ? "" : value
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.s
                text: qsTr("Category").toUpperCase()
                font: KestrinTheme.text.labelSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                FeeTypeOption {
                    objectName: "category_tuition"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "school"
                    label: qsTr("Tuition")
                    sublabel: qsTr("Monthly")
                    accent: vm.accent
                    selected: vm.category === "tuition"
                    onClicked: vm.category = "tuition"
                }
                FeeTypeOption {
                    objectName: "category_extra"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "extension"
                    label: qsTr("Extra")
                    sublabel: qsTr("Add-on")
                    accent: vm.accent
                    selected: vm.category === "extra"
                    onClicked: vm.category = "extra"
                }
                FeeTypeOption {
                    objectName: "category_once_off"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "receipt"
                    label: qsTr("Once-off")
                    sublabel: qsTr("One-time")
                    accent: vm.accent
                    selected: vm.category === "once_off"
                    onClicked: vm.category = "once_off"
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                FeeTypeOption {
                    objectName: "type_recurring"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "autorenew"
                    label: qsTr("Recurring")
                    sublabel: qsTr("Monthly")
                    accent: vm.accent
                    selected: vm.type === "recurring"
                    onClicked: vm.type = "recurring"
                }
                FeeTypeOption {
                    objectName: "type_once_off"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "receipt"
                    label: qsTr("Once-off")
                    sublabel: qsTr("One time")
                    accent: vm.accent
                    selected: vm.type === "once_off"
                    onClicked: vm.type = "once_off"
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: siblingRow.implicitHeight + KestrinTheme.spacing.s * 2
                radius: KestrinTheme.radius.card
                color: vm.siblingDiscount ? KestrinTheme.withOpacity(vm.accent, 0.15) : KestrinTheme.card.color
                border.width: KestrinTheme.divider.thickness
                border.color: KestrinTheme.adaptive.outlineVariant
                RowLayout {
                    id: siblingRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Apply sibling discount")
                            wrapMode: Text.WordWrap
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Discount applies when siblings are enrolled")
                            wrapMode: Text.WordWrap
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    Switch {
                        objectName: "siblingSwitch"
                        Material.accent: vm.accent
                        checked: vm.siblingDiscount
                        onToggled: vm.siblingDiscount = checked
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: vm.editing
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Active")
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Inactive templates won’t appear in invoice generation")
                        wrapMode: Text.WordWrap
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                Switch {
                    objectName: "activeSwitch"
                    Material.accent: vm.accent
                    checked: vm.active
                    onToggled: vm.active = checked
                }
            }
            KestrinBusyButton {
                objectName: "saveTemplateButton"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.s
                text: vm.editing ? qsTr("Save Changes") : qsTr("Create Template")
                busy: vm.busy
                onClicked: vm.submit()
            }
            KestrinBusyButton {
                objectName: "deleteTemplateButton"
                Layout.fillWidth: true
                visible: vm.editing
                enabled: !vm.busy
                flat: true
                accent: vm.deleteColour
                iconName: "delete"
                text: qsTr("Delete Template")
                onClicked: confirmDelete.ask(yes => {
                    if (yes)
                        vm.deleteTemplate()
                })
            }
        }
    }

    KestrinConfirmDialog {
        id: confirmDelete
        objectName: "confirmDeleteTemplate"
        title: qsTr("Delete Template")
        text: vm.deleteQuestion
        confirmLabel: qsTr("Delete")
        destructive: true
    }
}
