import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The class form: name, age group, capacity, colour and the sections of the
// class's daily log; creates the class or saves the changes of one.
Item {
    id: root
    objectName: "classFormSheet"

    property KestrinBottomSheet sheet
    property string schoolId
    property string classId

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 560

    ClassFormViewModel {
        id: vm
        schoolId: root.schoolId
        classId: root.classId
        onMessage: text => SnackBar.show(text)
        onSaved: {
            if (root.sheet)
                root.sheet.finish(true)
        }
    }

    Flickable {
        id: flick
        objectName: "classForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: KestrinTheme.spacing.xl
        y: KestrinTheme.spacing.s
        width: flick.width - KestrinTheme.spacing.xl * 2
        spacing: KestrinTheme.spacing.l

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: vm.editing ? qsTr("Edit Class") : qsTr("Add Class")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        KestrinTextField {
            objectName: "classNameField"
            Layout.fillWidth: true
            label: qsTr("Class Name")
            placeholderText: qsTr("e.g. Sunflowers, Grade R")
            text: vm.name
            errorText: vm.nameError
            onTextEdited: vm.name = text
        }
        KestrinFieldRow {
            KestrinTextField {
                objectName: "ageGroupField"
                label: qsTr("Age Group")
                placeholderText: qsTr("e.g. 3–4 years")
                text: vm.ageGroup
                onTextEdited: vm.ageGroup = text
            }
            KestrinTextField {
                objectName: "capacityField"
                label: qsTr("Max Children")
                placeholderText: qsTr("e.g. 20")
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                text: vm.capacity
                onTextEdited: vm.capacity = text
            }
        }
        Label {
            text: qsTr("Colour")
            font: KestrinTheme.input.labelStyle.font
            color: KestrinTheme.input.labelStyle.color
        }
        Flow {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            Repeater {
                model: vm.palette
                delegate: AbstractButton {
                    id: swatch
                    required property string modelData
                    readonly property bool chosen: vm.colour === modelData
                    objectName: "colour_" + modelData
                    implicitWidth: 36
                    implicitHeight: 36
                    Accessible.name: modelData
                    onClicked: vm.colour = modelData
                    background: Rectangle {
                        radius: width / 2
                        color: swatch.modelData
                        border.width: swatch.chosen ? KestrinTheme.divider.thickness * 3 : 0
                        border.color: KestrinTheme.scheme.onPrimary
                    }
                    contentItem: KestrinIcon {
                        visible: swatch.chosen
                        name: "check"
                        size: 18
                        color: KestrinTheme.scheme.onPrimary
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Daily Log Features")
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("Choose which sections appear in the daily log for this class.")
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: !vm.configLoaded
            running: visible
        }
        KestrinInfoCard {
            Layout.fillWidth: true
            visible: vm.configLoaded
            padding: KestrinTheme.spacing.xs
            spacing: 0
            Repeater {
                model: vm.sections
                delegate: RowLayout {
                    id: section
                    required property string key
                    required property string iconName
                    required property string title
                    required property string subtitle
                    required property bool on
                    Layout.fillWidth: true
                    Layout.margins: KestrinTheme.spacing.s
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon {
                        name: section.iconName
                        color: section.on ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: section.title
                            font: KestrinTheme.text.bodyLarge.font
                            color: section.on ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: section.subtitle
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    Switch {
                        objectName: "section_" + section.key
                        Material.accent: KestrinTheme.scheme.primary
                        checked: section.on
                        onToggled: vm.setSection(section.key, checked)
                    }
                }
            }
        }
        KestrinBusyButton {
            objectName: "saveClassButton"
            Layout.fillWidth: true
            text: vm.editing ? qsTr("Save Changes") : qsTr("Create Class")
            busy: vm.saving
            onClicked: vm.save()
        }
    }
    }
}
