pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.DailyLog

// One child's care log of today, in the daily-log screen's sheet: the child
// with Prev / Next, the medical alert, supplies, attendance and, for a
// present child, the sections the class records, the teacher's note and
// "Save & Close". The header stays; everything below it scrolls.
Item {
    id: editor
    objectName: "childLogEditor"

    // The daily-log screen the editor opens from, and the child.
    property DailyLogViewModel screenViewModel
    property string childId
    readonly property ChildLogEditorViewModel viewModel: vm
    signal closeRequested()
    signal stepRequested(string childId)

    ChildLogEditorViewModel {
        id: vm
        onMessage: text => SnackBar.show(text)
        onCloseRequested: editor.closeRequested()
        onStepRequested: id => editor.stepRequested(id)
    }
    Component.onCompleted: {
        if (editor.childId !== "")
            vm.open(editor.screenViewModel, editor.childId);
    }

    // The sheet the editor is shown in (handed over by the sheet).
    property KestrinBottomSheet sheet

    // A kept editor opening again: the child's log as the screen holds it
    // now, shown from the top with the medical alert folded, as a new one.
    // Its nap, nappy and milk rows (below the first screenful) are made once
    // the sheet is up and shown, so that the tap shows the editor at once and
    // nothing is built while the sheet slides in or in its last frame.
    function openChild(id) {
        medicalAlert.expanded = false;
        flick.contentY = 0;
        flick.forceActiveFocus();
        editor.sessionRowsShown = false;
        vm.open(editor.screenViewModel, id);
        rowsSoon.restart();
    }
    property bool sessionRowsShown: true
    Connections {
        target: editor.sheet
        enabled: !editor.sessionRowsShown
        function onSettledChanged() {
            if (editor.sheet.settled)
                editor.sessionRowsShown = true;
        }
    }
    // Without a sheet that slides in (or one that never finishes), a moment later.
    Timer {
        id: rowsSoon
        interval: 1500
        onTriggered: editor.sessionRowsShown = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header: the child, then Prev, "i / n" and Next.
        ColumnLayout {
            objectName: "editorHeader"
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.spacing.l
            Layout.rightMargin: KestrinTheme.spacing.l
            Layout.bottomMargin: KestrinTheme.spacing.s
            spacing: KestrinTheme.spacing.s
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.m
                // One avatar per opening: each child (and every reopening)
                // starts from its own picture or initials.
                Repeater {
                    model: vm.opened ? [vm.childId] : []
                    delegate: KestrinAvatar {
                        objectName: "editorAvatar"
                        readonly property real size: 48
                        avatarUrl: vm.photoUrl
                        initials: vm.initials
                        radius: size / 2
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        textFormat: Text.PlainText
                        objectName: "childName"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: vm.childName
                        font: KestrinTheme.text.titleLarge.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: vm.ageText
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                Rectangle {
                    objectName: "allergyBadge"
                    visible: vm.allergyAlert
                    implicitWidth: badgeRow.implicitWidth + KestrinTheme.spacing.s * 2
                    implicitHeight: badgeRow.implicitHeight + KestrinTheme.spacing.xs * 2
                    radius: KestrinTheme.radius.chip
                    color: KestrinTheme.withOpacity(vm.absentColour, 0.2)
                    RowLayout {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: KestrinTheme.spacing.xs
                        KestrinIcon { name: "warning"; size: 16; color: vm.absentColour }
                        Label {
                            text: qsTr("ALLERGY")
                            font: KestrinTheme.text.labelSmall.font
                            color: vm.absentColour
                        }
                    }
                }
            }
            RowLayout {
                objectName: "navigationRow"
                Layout.fillWidth: true
                visible: vm.hasNavigation
                spacing: KestrinTheme.spacing.s
                KestrinTextButton {
                    id: previousChild
                    objectName: "previousChild"
                    enabled: vm.hasPrevious && !vm.saving
                    text: qsTr("Prev")
                    tint: KestrinTheme.scheme.primary
                    onClicked: vm.save(-1)
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: Math.max(positionLabel.implicitHeight, 24)
                    Label {
                        id: positionLabel
                        textFormat: Text.PlainText
                        objectName: "positionText"
                        anchors.centerIn: parent
                        visible: !vm.saving
                        text: vm.positionText
                        font: KestrinTheme.text.labelLarge.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        implicitWidth: 24
                        implicitHeight: 24
                        visible: vm.saving
                        running: visible
                    }
                }
                KestrinTextButton {
                    id: nextChild
                    objectName: "nextChild"
                    enabled: vm.hasNext && !vm.saving
                    text: qsTr("Next")
                    tint: KestrinTheme.scheme.primary
                    onClicked: vm.save(1)
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: KestrinTheme.adaptive.outlineVariant }
        }

        Flickable {
            id: flick
            objectName: "editorBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + KestrinTheme.spacing.l
            bottomMargin: Qt.inputMethod.keyboardRectangle.height + 40
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: KestrinTheme.spacing.l
                y: KestrinTheme.spacing.s
                width: flick.width - KestrinTheme.spacing.l * 2
                spacing: KestrinTheme.spacing.m

                // Past midnight the editor still holds the day it opened on: it says which.
                Rectangle {
                    objectName: "editorDayNotice"
                    Layout.fillWidth: true
                    visible: vm.dayNotice !== ""
                    implicitHeight: dayNoticeText.implicitHeight + KestrinTheme.spacing.s * 2
                    radius: KestrinTheme.radius.snackBar
                    color: KestrinTheme.withOpacity(vm.cautionColour, 0.2)
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: KestrinTheme.spacing.s
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: "schedule"; size: 18; color: KestrinTheme.adaptive.textPrimary }
                        Label {
                            id: dayNoticeText
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: vm.dayNotice
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }
                }

                MedicalAlertBanner {
                    id: medicalAlert
                    objectName: "medicalAlert"
                    Layout.fillWidth: true
                    visible: vm.hasMedical
                    title: vm.medicalTitle
                    alert: vm.allergyAlert
                    lines: vm.medicalLines
                    alertColour: vm.absentColour
                    cautionColour: vm.cautionColour
                }

                SupplyRequestButton {
                    Layout.fillWidth: true
                    visible: vm.showSupply
                    childId: vm.childId
                    schoolId: vm.schoolId
                }

                EditorSection {
                    objectName: "attendanceSection"
                    Layout.fillWidth: true
                    title: qsTr("Attendance")
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        Repeater {
                            model: [
                                { present: true, icon: "check_circle", label: qsTr("Present") },
                                { present: false, icon: "cancel", label: qsTr("Absent") }
                            ]
                            delegate: AbstractButton {
                                id: attendance
                                required property var modelData
                                readonly property bool selected: vm.present === modelData.present
                                readonly property color tone: modelData.present ? vm.presentColour : vm.absentColour
                                objectName: modelData.present ? "presentButton" : "absentButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: 48
                                Accessible.name: modelData.label
                                Accessible.checked: selected
                                onClicked: vm.present = modelData.present
                                background: Rectangle {
                                    radius: KestrinTheme.radius.button
                                    color: attendance.selected ? attendance.tone : KestrinTheme.adaptive.surfaceVariant
                                }
                                contentItem: RowLayout {
                                    spacing: KestrinTheme.spacing.s
                                    Item { Layout.fillWidth: true }
                                    KestrinIcon {
                                        name: attendance.modelData.icon
                                        color: attendance.selected ? KestrinTheme.scheme.onPrimary : attendance.tone
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        text: attendance.modelData.label
                                        font: KestrinTheme.text.labelLarge.font
                                        color: attendance.selected ? KestrinTheme.scheme.onPrimary : KestrinTheme.adaptive.textPrimary
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                            }
                        }
                    }
                }

                EditorSection {
                    objectName: "arrivalMoodSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showMood
                    title: qsTr("Arrival Mood")
                    MoodPickerRow {
                        objectName: "arrivalMood"
                        Layout.fillWidth: true
                        labels: vm.moodLabels
                        emojis: vm.moodEmojis
                        selected: vm.mood
                        accent: vm.presentColour
                        onPicked: mood => vm.pickMood(mood)
                    }
                    KestrinTextField {
                        objectName: "moodNotes"
                        Layout.fillWidth: true
                        placeholderText: qsTr("Notes on arrival mood (optional)")
                        text: vm.moodNotes
                        onTextEdited: vm.moodNotes = text
                    }
                }

                EditorSection {
                    objectName: "dayMoodSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showMood
                    title: qsTr("Mood Throughout the Day")
                    MoodPickerRow {
                        objectName: "dayMood"
                        Layout.fillWidth: true
                        labels: vm.moodLabels
                        emojis: vm.moodEmojis
                        selected: vm.dayMood
                        accent: vm.presentColour
                        onPicked: mood => vm.pickDayMood(mood)
                    }
                    KestrinTextField {
                        objectName: "dayMoodNotes"
                        Layout.fillWidth: true
                        placeholderText: qsTr("e.g. cheered up after lunch")
                        text: vm.dayMoodNotes
                        onTextEdited: vm.dayMoodNotes = text
                    }
                }

                EditorSection {
                    objectName: "mealsSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showMeals
                    title: qsTr("Meals")
                    Repeater {
                        model: [qsTr("Breakfast"), qsTr("Morning Snack"), qsTr("Lunch"), qsTr("Afternoon Snack")]
                        delegate: MealRow {
                            required property int index
                            required property string modelData
                            objectName: "mealRow_" + index
                            Layout.fillWidth: true
                            title: modelData
                            selected: index === 0 ? vm.breakfast : index === 1 ? vm.morningSnack
                                      : index === 2 ? vm.lunch : vm.afternoonSnack
                            accents: [vm.presentColour, vm.cautionColour, vm.absentColour]
                            onPicked: status => vm.pickMeal(index, status)
                        }
                    }
                }

                EditorSection {
                    objectName: "milkSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showMilk
                    title: qsTr("Milk / Bottles")
                    Repeater {
                        model: editor.sessionRowsShown ? vm.milkRows : null
                        delegate: MilkSessionRow {
                            required property string rowKey
                            required hour
                            required minute
                            required amountText
                            required source
                            required notes
                            objectName: "milkRow_" + rowKey
                            Layout.fillWidth: true
                            onTimePicked: (h, m) => vm.setMilkTime(rowKey, h, m)
                            onAmountEdited: text => vm.setMilkAmount(rowKey, text)
                            onSourcePicked: s => vm.setMilkSource(rowKey, s)
                            onNotesEdited: text => vm.setMilkNotes(rowKey, text)
                            onRemoveClicked: vm.removeMilk(rowKey)
                        }
                    }
                    KestrinFilledButton {
                        objectName: "addMilk"
                        enabled: vm.dayIsToday
                        iconName: "add"
                        text: qsTr("Add Milk")
                        onClicked: {
                            vm.addMilk();
                            addShield.restart();
                        }
                    }
                }

                EditorSection {
                    objectName: "sleepSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showSleep
                    title: qsTr("Naps")
                    Repeater {
                        model: editor.sessionRowsShown ? vm.sleepRows : null
                        delegate: SleepSessionRow {
                            required property string rowKey
                            required startHour
                            required startMinute
                            required endHour
                            required endMinute
                            required notes
                            objectName: "sleepRow_" + rowKey
                            Layout.fillWidth: true
                            onStartPicked: (h, m) => vm.setSleepStart(rowKey, h, m)
                            onEndPicked: (h, m) => vm.setSleepEnd(rowKey, h, m)
                            onNotesEdited: text => vm.setSleepNotes(rowKey, text)
                            onRemoveClicked: vm.removeSleep(rowKey)
                        }
                    }
                    KestrinFilledButton {
                        objectName: "addSleep"
                        enabled: vm.dayIsToday
                        iconName: "add"
                        text: qsTr("Add Sleep Period")
                        onClicked: {
                            vm.addSleep();
                            addShield.restart();
                        }
                    }
                }

                EditorSection {
                    objectName: "nappySection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showNappy
                    title: qsTr("Nappy Changes")
                    Repeater {
                        model: editor.sessionRowsShown ? vm.nappyRows : null
                        delegate: NappySessionRow {
                            required property string rowKey
                            required hour
                            required minute
                            required typeText
                            required notes
                            objectName: "nappyRow_" + rowKey
                            Layout.fillWidth: true
                            types: vm.nappyTypes
                            onTimePicked: (h, m) => vm.setNappyTime(rowKey, h, m)
                            onTypePicked: type => vm.setNappyType(rowKey, type)
                            onNotesEdited: text => vm.setNappyNotes(rowKey, text)
                            onRemoveClicked: vm.removeNappy(rowKey)
                        }
                    }
                    KestrinFilledButton {
                        objectName: "addNappy"
                        enabled: vm.dayIsToday
                        iconName: "add"
                        text: qsTr("Add Nappy Change")
                        onClicked: {
                            vm.addNappy();
                            addShield.restart();
                        }
                    }
                }

                EditorSection {
                    objectName: "pottySection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showPotty
                    title: qsTr("Potty / Toilet")
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        CounterTile {
                            objectName: "pottyPees"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            emoji: "💧"
                            label: qsTr("Pees")
                            count: vm.pottyPees
                            accent: KestrinTheme.scheme.primary
                            onChanged: delta => vm.changeCounter(0, delta)
                        }
                        CounterTile {
                            objectName: "pottyPoos"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            emoji: "💩"
                            label: qsTr("Poos")
                            count: vm.pottyPoos
                            accent: KestrinTheme.scheme.primary
                            onChanged: delta => vm.changeCounter(1, delta)
                        }
                    }
                    KestrinTextField {
                        objectName: "pottyNotes"
                        Layout.fillWidth: true
                        placeholderText: qsTr("Potty notes (optional)")
                        text: vm.pottyNotes
                        onTextEdited: vm.pottyNotes = text
                    }
                }

                EditorSection {
                    objectName: "accidentsSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showPotty
                    title: qsTr("Accidents")
                    CounterTile {
                        objectName: "pottyAccidents"
                        Layout.fillWidth: true
                        emoji: "🩲"
                        label: qsTr("Soiled / Wet clothes")
                        count: vm.pottyAccidents
                        accent: vm.absentColour
                        onChanged: delta => vm.changeCounter(2, delta)
                    }
                    KestrinTextField {
                        objectName: "accidentsNotes"
                        Layout.fillWidth: true
                        placeholderText: qsTr("Accident notes (optional)")
                        text: vm.accidentsNotes
                        onTextEdited: vm.accidentsNotes = text
                    }
                }

                EditorSection {
                    objectName: "sunscreenSection"
                    Layout.fillWidth: true
                    visible: vm.present && vm.showSunscreen
                    title: qsTr("Sunscreen")
                    Switch {
                        objectName: "sunscreenSwitch"
                        text: qsTr("Sunscreen applied")
                        font: KestrinTheme.text.bodyMedium.font
                        // The theme's text colour: a sheet does not take the
                        // window's look for its controls' labels.
                        Material.foreground: KestrinTheme.adaptive.textPrimary
                        checked: vm.sunscreenApplied
                        onToggled: vm.sunscreenApplied = checked
                    }
                }

                EditorSection {
                    objectName: "noteSection"
                    Layout.fillWidth: true
                    visible: vm.present
                    title: qsTr("Teacher Note")
                    KestrinTextArea {
                        objectName: "teacherNote"
                        Layout.fillWidth: true
                        minLines: 3
                        maxLines: 3
                        placeholderText: qsTr("Write a note for parents...")
                        text: vm.teacherNote
                        onTextEdited: vm.teacherNote = text
                    }
                }

                KestrinBusyButton {
                    objectName: "saveAndClose"
                    Layout.fillWidth: true
                    text: qsTr("Save & Close")
                    iconName: "check"
                    spinnerReplacesIcon: true
                    busy: vm.saving
                    onClicked: vm.save(0)
                }
            }
        }
    }

    // A new session row pushes its add button down: the second click of a
    // double click on the button would land on the new row (its time, its
    // remove button). It belongs to the first click and goes nowhere.
    MouseArea {
        objectName: "addClickShield"
        anchors.fill: parent
        enabled: addShield.running
    }
    Timer {
        id: addShield
        interval: Qt.styleHints.mouseDoubleClickInterval
    }
}
