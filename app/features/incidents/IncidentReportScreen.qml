import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Incidents

// The incident report: which child, when, how serious, where on the body,
// what happened and what was done, first aid, the other children involved
// (each with a message for that child's parents only) and who saw it.
KestrinScaffold {
    id: screen
    objectName: "incidentReportScreen"
    title: qsTr("Report Incident")

    // The child to preselect ("/incident/new?childId=…"); none without one
    // (the router hands an empty value then, which a string cannot take).
    property var childId

    IncidentReportViewModel {
        id: vm
        childId: screen.childId ? String(screen.childId) : ""
        onNotice: (text, floating) => SnackBar.show(text, { floating: floating })
        onSaved: screen.goBack()
    }

    IncidentChildPickerSheet {
        id: childPicker
        vm: vm
    }
    IncidentChildPickerSheet {
        id: involvedPicker
        vm: vm
        title: qsTr("Add Involved Child")
        subtitle: qsTr("Select a child who was also involved in this incident")
    }

    KestrinDatePicker {
        id: datePicker
        onPicked: date => {
            vm.dayPicked(date)
            timePicker.openAt(vm.occurredAt.getHours(), vm.occurredAt.getMinutes())
        }
        onCancelled: vm.timePickCancelled()
    }
    KestrinTimePicker {
        id: timePicker
        onAccepted: (hour, minute) => vm.timePicked(hour, minute)
        onCancelled: vm.timePickCancelled()
    }

    Flickable {
        id: flick
        objectName: "incidentReportForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 2 * KestrinTheme.spacing.xl
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: KestrinTheme.spacing.l
            width: Math.min(flick.width - 2 * KestrinTheme.spacing.l, 680)
            spacing: KestrinTheme.spacing.m

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight + 2 * KestrinTheme.spacing.m
                radius: KestrinTheme.radius.card
                color: KestrinTheme.adaptive.primaryTint
                RowLayout {
                    id: banner
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.m
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { Layout.alignment: Qt.AlignTop; name: "info"; color: KestrinTheme.scheme.primary }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("This report will be visible to school admin and the child’s parents. If other children are involved, parents will only see their own child’s name — never the other children.")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Which child was this incident about?") }
            ItemDelegate {
                objectName: "childField"
                Layout.fillWidth: true
                onClicked: {
                    if (vm.openChildPicker())
                        childPicker.show((id, answered) => { if (answered) vm.childPicked(id) })
                }
                background: Rectangle {
                    radius: KestrinTheme.input.radius
                    color: KestrinTheme.input.fill
                    border.width: vm.hasChild ? KestrinTheme.input.focusedBorderWidth : 0
                    border.color: KestrinTheme.scheme.primary
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon {
                        name: vm.hasChild ? "check_circle" : "child_care"
                        color: vm.hasChild ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: vm.childText
                        elide: Text.ElideRight
                        font: KestrinTheme.text.bodyLarge.font
                        color: vm.hasChild ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                    }
                    KestrinIcon { name: "expand_more"; color: KestrinTheme.adaptive.textSecondary }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("When did it happen?") }
            ItemDelegate {
                objectName: "timeField"
                Layout.fillWidth: true
                onClicked: {
                    datePicker.firstDate = vm.firstDate
                    datePicker.lastDate = vm.lastDate
                    datePicker.initialDate = vm.occurredAt
                    datePicker.open()
                }
                background: Rectangle { radius: KestrinTheme.input.radius; color: KestrinTheme.input.fill }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "schedule"; color: KestrinTheme.adaptive.textSecondary }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: vm.occurredAtText
                        font: KestrinTheme.text.bodyLarge.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    KestrinIcon { name: "edit_calendar"; color: KestrinTheme.adaptive.textSecondary }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("How serious is the injury?") }
            Repeater {
                model: vm.severities
                delegate: SeverityCard {
                    required property var model
                    objectName: "severity_" + model.value
                    Layout.fillWidth: true
                    label: model.label
                    description: model.description
                    example: model.example
                    iconName: model.iconName
                    accent: model.colour
                    selected: model.selected
                    onClicked: vm.selectSeverity(model.value)
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Where on the body? (tap all that apply)") }
            Flow {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.bodyParts
                    delegate: KestrinChip {
                        required property var model
                        objectName: "body_" + model.stored
                        kind: KestrinChips.Filter
                        text: model.label
                        selected: model.selected
                        onClicked: vm.toggleBodyPart(model.stored)
                    }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("What happened?") }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Describe how the incident occurred. This will be visible to the child’s parents.")
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinTextArea {
                objectName: "descriptionField"
                Layout.fillWidth: true
                minLines: 4
                maxLines: 4
                placeholderText: qsTr("e.g. During outdoor play, the child tripped over a step and fell…")
                errorText: vm.descriptionError
                onTextEdited: vm.description = text
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("What did you do about it?") }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Describe any treatment or action taken. Parents will see this.")
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinTextArea {
                objectName: "actionField"
                Layout.fillWidth: true
                minLines: 3
                maxLines: 3
                placeholderText: qsTr("e.g. Applied ice pack to swelling, cleaned and covered the graze…")
                errorText: vm.actionError
                onTextEdited: vm.actionTaken = text
            }

            // Placed by anchors rather than a row layout: the wrapped text's
            // height follows the card's width, and the card's height the text.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.max(aidText.implicitHeight, aidSwitch.implicitHeight) + 2 * KestrinTheme.spacing.m
                radius: KestrinTheme.radius.card
                color: KestrinTheme.adaptive.surfaceVariant
                KestrinIcon {
                    id: aidIcon
                    anchors.left: parent.left
                    anchors.leftMargin: KestrinTheme.spacing.m
                    anchors.verticalCenter: parent.verticalCenter
                    name: "medical_services"
                    color: KestrinTheme.scheme.primary
                }
                Switch {
                    id: aidSwitch
                    objectName: "firstAidSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: KestrinTheme.spacing.m
                    anchors.verticalCenter: parent.verticalCenter
                    checked: vm.firstAidGiven
                    onToggled: vm.firstAidGiven = checked
                }
                Column {
                    id: aidText
                    anchors.left: aidIcon.right
                    anchors.leftMargin: KestrinTheme.spacing.m
                    anchors.right: aidSwitch.left
                    anchors.rightMargin: KestrinTheme.spacing.s
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: parent.width
                        text: qsTr("First Aid Given")
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: qsTr("Was any first aid treatment administered?")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Were other children involved?") }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("If another child was part of this incident, add them here. Parents will NOT see other children’s names.")
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Repeater {
                model: vm.involved
                delegate: InvolvedChildCard {
                    required property var model
                    Layout.fillWidth: true
                    name: model.name
                    letter: model.letter
                    heading: model.heading
                    hint: model.hint
                    message: model.message
                    onRemoveClicked: vm.removeInvolved(model.childId)
                    onMessageEdited: text => vm.setMessage(model.childId, text)
                }
            }
            KestrinTextButton {
                objectName: "addInvolved"
                Layout.fillWidth: true
                text: qsTr("Add Involved Child")
                onClicked: {
                    if (vm.openInvolvedPicker())
                        involvedPicker.show((id, answered) => { if (answered) vm.childPicked(id) })
                }
            }

            KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Who witnessed the incident? (optional)") }
            KestrinTextField {
                objectName: "witnessField"
                Layout.fillWidth: true
                placeholderText: qsTr("e.g. Teacher Sarah, Parent at gate")
                onTextEdited: vm.witnessedBy = text
            }

            KestrinBusyButton {
                objectName: "submitReport"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.m
                text: qsTr("Submit Report")
                busy: vm.submitting
                onClicked: vm.submit()
            }
        }
    }
}
