import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Link a child just added to one of the school's families, or to a new
// family; "Skip for now" answers false.
Item {
    id: root
    objectName: "linkFamilySheetContent"

    property KestrinBottomSheet sheet
    property string childId
    property string childName

    implicitWidth: 560
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

    LinkFamilyViewModel {
        id: vm
        childId: root.childId
        childName: root.childName
        onMessage: text => SnackBar.show(text, { floating: true })
        onLinked: {
            if (root.sheet)
                root.sheet.finish(true)
        }
    }

    ColumnLayout {
        id: column
        x: KestrinTheme.spacing.xl
        y: KestrinTheme.spacing.s
        width: root.width - KestrinTheme.spacing.xl * 2
        spacing: KestrinTheme.spacing.m

        KestrinIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "people"
            size: 40
            color: KestrinTheme.scheme.primary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Link to Family")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: vm.introText
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }

        // The school's families.
        ProgressBar {
            Layout.fillWidth: true
            visible: !vm.createMode && vm.families.loading && !vm.families.hasData
            indeterminate: true
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: !vm.createMode && vm.families.hasError && !vm.families.hasData
            wrapMode: Text.Wrap
            text: qsTr("Error loading families: %1").arg(vm.families.error)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.pieces.destructive
        }
        Label {
            objectName: "noFamilies"
            Layout.fillWidth: true
            visible: !vm.createMode && vm.families.hasData && vm.familyChoices.count === 0
            wrapMode: Text.Wrap
            text: qsTr("No families exist yet. Create one first.")
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinDropdownField {
            objectName: "familyField"
            Layout.fillWidth: true
            visible: !vm.createMode && vm.families.hasData && vm.familyChoices.count > 0
            label: qsTr("Select existing family")
            model: vm.familyChoices
            value: vm.selectedFamily
            onActivated: value => vm.selectedFamily = value
        }
        KestrinBusyButton {
            objectName: "linkFamilyButton"
            Layout.fillWidth: true
            visible: !vm.createMode
            text: qsTr("Link to Family")
            busy: vm.busy
            enabled: vm.canLink
            onClicked: vm.linkToExisting()
        }
        KestrinBusyButton {
            objectName: "createModeButton"
            Layout.alignment: Qt.AlignHCenter
            visible: !vm.createMode
            flat: true
            text: qsTr("Or create a new family")
            onClicked: vm.createMode = true
        }

        // A new family.
        KestrinTextField {
            id: nameField
            objectName: "familyNameField"
            Layout.fillWidth: true
            visible: vm.createMode
            label: qsTr("Family name")
            placeholderText: qsTr("e.g. %1 Family").arg("Mokoena")
            text: vm.familyName
            onTextEdited: vm.familyName = text
            onVisibleChanged: if (visible) forceActiveFocus()
        }
        KestrinBusyButton {
            objectName: "createAndLinkButton"
            Layout.fillWidth: true
            visible: vm.createMode
            text: qsTr("Create & Link")
            busy: vm.busy
            enabled: !vm.busy
            onClicked: vm.createAndLink()
        }
        KestrinBusyButton {
            objectName: "listModeButton"
            Layout.alignment: Qt.AlignHCenter
            visible: vm.createMode
            flat: true
            text: qsTr("Back to existing families")
            onClicked: vm.createMode = false
        }

        KestrinBusyButton {
            objectName: "skipLinkButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            accent: KestrinTheme.adaptive.textSecondary
            text: qsTr("Skip for now")
            onClicked: {
                if (root.sheet)
                    root.sheet.finish(false)
            }
        }
    }
}
