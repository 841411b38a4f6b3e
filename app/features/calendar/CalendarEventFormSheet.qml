import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Calendar

// The event form in its sheet: title, description, the first and last day,
// the type, who sees it (all classes or chosen ones) and the yearly repeat.
// Saving adds the event (or changes the one edited), reloads the month on
// show and closes the sheet; a failure keeps everything for another try.
Item {
    id: root
    objectName: "eventFormSheet"

    property KestrinBottomSheet sheet
    property CalendarViewModel calendar: null
    property string eventId: ""
    readonly property EventFormViewModel form: vm

    implicitWidth: 560
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl + 24

    EventFormViewModel {
        id: vm
        onNotice: text => SnackBar.show(text)
        onSaved: {
            if (root.sheet)
                root.sheet.finish(true);
        }
    }
    Component.onCompleted: {
        if (root.calendar)
            root.calendar.setUpForm(vm, root.eventId);
    }

    // A day box of the date row.
    component DayBox: AbstractButton {
        id: box
        property string label
        property string dayText
        property bool highlighted: false
        Layout.fillWidth: true
        implicitHeight: boxColumn.implicitHeight + KestrinTheme.spacing.m * 2
        background: Rectangle {
            radius: KestrinTheme.input.radius
            color: KestrinTheme.input.fill
            border.width: box.highlighted ? KestrinTheme.chip.selectedBorderWidth : KestrinTheme.divider.thickness
            border.color: box.highlighted ? vm.accent : KestrinTheme.adaptive.outlineVariant
        }
        contentItem: ColumnLayout {
            id: boxColumn
            spacing: 0
            Label {
                textFormat: Text.PlainText
                Layout.leftMargin: KestrinTheme.spacing.m
                text: box.label
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "dayText"
                Layout.leftMargin: KestrinTheme.spacing.m
                text: box.dayText
                font: KestrinTheme.text.bodyLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + KestrinTheme.spacing.xl + 24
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
                objectName: "formHeading"
                Layout.fillWidth: true
                text: vm.heading
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            KestrinTextField {
                objectName: "titleField"
                Layout.fillWidth: true
                label: qsTr("Event title")
                text: vm.title
                onTextEdited: vm.title = text
            }
            KestrinTextArea {
                objectName: "descriptionField"
                Layout.fillWidth: true
                label: qsTr("Description (optional)")
                minLines: 1
                maxLines: 2
                text: vm.description
                onTextEdited: vm.description = text
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                RowLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.s
                    DayBox {
                        objectName: "startBox"
                        label: qsTr("Start")
                        dayText: vm.startText
                        onClicked: startPicker.open()
                    }
                    KestrinIcon {
                        name: "arrow_forward"
                        color: KestrinTheme.adaptive.textMuted
                    }
                    DayBox {
                        objectName: "endBox"
                        label: qsTr("End")
                        dayText: vm.endText
                        highlighted: vm.spansDays
                        onClicked: endPicker.open()
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "spanText"
                    visible: vm.spansDays
                    text: vm.spanText
                    font: KestrinTheme.text.bodySmall.font
                    color: vm.accent
                }
            }

            Label {
                text: qsTr("Event Type")
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Flow {
                objectName: "typeChips"
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.types
                    delegate: Item {
                        id: typeCell
                        required property string value
                        required property string label
                        required property string iconName
                        required property color colour
                        required property bool selected
                        width: typeChip.implicitWidth
                        height: typeChip.implicitHeight
                        KestrinChip {
                            id: typeChip
                            objectName: "typeChip_" + typeCell.value
                            kind: KestrinChips.Choice
                            text: typeCell.label
                            iconName: typeCell.iconName
                            accent: typeCell.colour
                            tint: 0.15
                            selected: typeCell.selected
                            onClicked: vm.chooseType(typeCell.value)
                        }
                    }
                }
            }

            Label {
                text: qsTr("Visibility")
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.scopes
                    delegate: AbstractButton {
                        id: scopeTile
                        required property string value
                        required property string label
                        required property string iconName
                        required property bool selected
                        objectName: "scope_" + value
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: scopeRow.implicitHeight + KestrinTheme.spacing.m * 2
                        onClicked: vm.chooseScope(scopeTile.value)
                        background: Rectangle {
                            radius: KestrinTheme.radius.chip
                            color: KestrinTheme.withOpacity(vm.accent, scopeTile.selected ? 0.15 : 0)
                            border.width: scopeTile.selected ? KestrinTheme.chip.selectedBorderWidth : KestrinTheme.divider.thickness
                            border.color: scopeTile.selected ? vm.accent : KestrinTheme.adaptive.outlineVariant
                        }
                        contentItem: RowLayout {
                            id: scopeRow
                            spacing: KestrinTheme.spacing.s
                            Item { Layout.fillWidth: true }
                            KestrinIcon {
                                name: scopeTile.iconName
                                color: scopeTile.selected ? vm.accent : KestrinTheme.adaptive.textSecondary
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: scopeTile.label
                                font: KestrinTheme.text.labelLarge.font
                                color: scopeTile.selected ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }
            }

            Label {
                visible: vm.showClasses
                text: qsTr("Select Classes")
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Flow {
                objectName: "classChips"
                Layout.fillWidth: true
                visible: vm.showClasses
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.classes
                    delegate: Item {
                        id: classCell
                        required property string classId
                        required property string name
                        required property bool selected
                        width: classChip.implicitWidth
                        height: classChip.implicitHeight
                        KestrinChip {
                            id: classChip
                            objectName: "formClassChip_" + classCell.classId
                            kind: KestrinChips.Filter
                            text: classCell.name
                            accent: vm.accent
                            selected: classCell.selected
                            onClicked: vm.toggleClass(classCell.classId)
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.m
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Repeat yearly")
                        font: KestrinTheme.text.bodyLarge.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("Show this event every year on the same date")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                Switch {
                    objectName: "yearlySwitch"
                    checked: vm.yearly
                    onToggled: vm.yearly = checked
                }
            }

            KestrinBusyButton {
                objectName: "saveEvent"
                Layout.fillWidth: true
                text: vm.buttonText
                busy: vm.saving
                onClicked: vm.save()
            }
        }
    }

    KestrinDatePicker {
        id: startPicker
        objectName: "startPicker"
        firstDate: vm.startFirst
        lastDate: vm.startLast
        initialDate: vm.startInitial
        accent: vm.accent
        onPicked: date => vm.pickStart(date)
    }
    KestrinDatePicker {
        id: endPicker
        objectName: "endPicker"
        firstDate: vm.endFirst
        lastDate: vm.endLast
        initialDate: vm.endInitial
        accent: vm.accent
        onPicked: date => vm.pickEnd(date)
    }
}
