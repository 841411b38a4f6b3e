import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Calendar

// What the calendar shows under its bar: the class chips, the month, the
// day's panel, and the event form and the delete question. The screen makes
// it in the background as it opens (with its documents compiled off the GUI
// thread), so the screen's first frame is its bar and an empty page.
Item {
    id: page

    required property CalendarViewModel vm
    // The event the form edits ("" for a new one).
    property string editingEventId: ""
    readonly property bool wide: width >= 900
    readonly property CalendarViewModel viewModel: vm

    function openNewEvent() {
        page.editingEventId = "";
        eventSheet.show(function() {});
    }
    function openEditEvent(eventId) {
        page.editingEventId = eventId;
        eventSheet.show(function() {});
    }
    // The month view shows the view model's selected day (a tap selects it
    // there first; paging moves it).
    function showSelection() {
        if (monthLoader.item)
            monthLoader.item.calendarState.select(vm.selectedYear, vm.selectedMonth, vm.selectedDayOfMonth);
    }
    function askDelete(eventId, title) {
        confirmDelete.text = vm.deleteQuestion(title);
        confirmDelete.ask(yes => {
            if (yes)
                vm.deleteEvent(eventId);
        });
    }

    KestrinBottomSheet {
        id: eventSheet
        objectName: "eventSheet"
        sheetContent: Component {
            CalendarEventFormSheet {
                calendar: page.viewModel
                eventId: page.editingEventId
            }
        }
    }

    KestrinConfirmDialog {
        id: confirmDelete
        objectName: "confirmDeleteEvent"
        title: qsTr("Delete event?")
        cancelLabel: qsTr("Cancel")
        confirmLabel: qsTr("Delete")
        destructive: true
    }

    ShimmerList {
        objectName: "classesPlaceholder"
        anchors.fill: parent
        anchors.topMargin: 80
        anchors.leftMargin: KestrinTheme.spacing.l
        anchors.rightMargin: KestrinTheme.spacing.l
        visible: vm.classesLoading
        count: 4
        itemHeight: 72
    }

    Label {
        textFormat: Text.PlainText
        objectName: "classesError"
        anchors.centerIn: parent
        width: parent.width - KestrinTheme.spacing.xl * 2
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !vm.classesLoading && vm.classesError !== ""
        text: qsTr("Error: %1").arg(vm.classesError)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        objectName: "calendarBody"
        anchors.fill: parent
        visible: !vm.classesLoading && vm.classesError === ""
        spacing: 0

        // The events or birthdays shown are the copy kept on this machine
        // (the backend was slow or could not be reached), until its own arrive.
        KestrinCachedNotice { Layout.fillWidth: true; shown: vm.fromCache }

        KestrinListView {
            id: chips
            objectName: "classChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: vm.showClassChips
            orientation: ListView.Horizontal
            clip: true
            spacing: KestrinTheme.spacing.s
            leftMargin: KestrinTheme.spacing.l
            rightMargin: KestrinTheme.spacing.l
            model: vm.classChips
            delegate: Item {
                id: chipCell
                required property string classId
                required property string name
                required property bool selected
                width: chip.implicitWidth
                height: chips.height
                KestrinChip {
                    id: chip
                    objectName: "classChip_" + chipCell.classId
                    anchors.verticalCenter: parent.verticalCenter
                    kind: KestrinChips.Choice
                    text: chipCell.name
                    selected: chipCell.selected
                    accent: vm.accent
                    onClicked: vm.selectClass(chipCell.classId)
                }
            }
        }

        // The month and the day's panel; a window too short for both
        // scrolls them as one (the panel keeps a height of its own).
        Flickable {
            id: bodyScroll
            objectName: "calendarScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: Math.max(height, grid.implicitHeight + KestrinTheme.spacing.l * 2)
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: grid
                x: KestrinTheme.spacing.l
                y: KestrinTheme.spacing.l
                width: bodyScroll.width - KestrinTheme.spacing.l * 2
                height: bodyScroll.contentHeight - KestrinTheme.spacing.l * 2
                columns: page.wide ? 2 : 1
                columnSpacing: KestrinTheme.spacing.l
                rowSpacing: KestrinTheme.spacing.m

                Rectangle {
                    objectName: "monthCard"
                    Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
                    Layout.fillWidth: !page.wide
                    Layout.preferredWidth: page.wide ? 440 : -1
                    Layout.maximumWidth: 560
                    // Six weeks of cells under the title and the weekday names; a
                    // fixed height, so that the layout never waits on the grid.
                    implicitHeight: (KestrinTheme.pickers.dayCellSize + KestrinTheme.spacing.m) * 6 + 96
                                    + KestrinTheme.spacing.s * 2
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color

                    // The month's six weeks of cells are the most of what the
                    // screen makes: they are made in the background over the
                    // first frames, so that the screen shows at once and the
                    // month fills its card (whose height is fixed) when it is made.
                    Loader {
                        id: monthLoader
                        anchors.fill: parent
                        anchors.margins: KestrinTheme.spacing.s
                        asynchronous: true
                        // Shown once made, never part way.
                        visible: status === Loader.Ready
                        onLoaded: page.showSelection()
                        sourceComponent: KestrinMonthCalendar {
                            objectName: "calendarMonth"
                            // Weeks from Sunday, English names.
                            locale: Qt.locale("en_US")
                            firstDate: vm.firstDay
                            lastDate: vm.lastDay
                            focusedDate: vm.focusedDay
                            markers: vm.markers
                            accent: vm.accent
                            onDayClicked: date => vm.selectDay(date)
                            onMonthShown: (year, shown) => vm.showMonth(year, shown)
                        }
                    }
                }

                KestrinListView {
                    id: panel
                    objectName: "dayPanel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 160
                    clip: true
                    spacing: KestrinTheme.spacing.s
                    bottomMargin: KestrinTheme.spacing.xl * 3
                    model: vm.panelRows

                    header: Item {
                        width: panel.width
                        height: headerLabel.implicitHeight + KestrinTheme.spacing.m
                        Label {
                            id: headerLabel
                            textFormat: Text.PlainText
                            objectName: "panelHeader"
                            width: parent.width
                            text: vm.panelHeader
                            elide: Text.ElideRight
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }

                    delegate: Rectangle {
                        id: row
                        required property string key
                        required property string kind
                        required property string title
                        required property string subtitle
                        required property color colour
                        required property string iconName
                        required property string eventId
                        required property bool yearly
                        objectName: "panelRow_" + key
                        width: panel.width
                        implicitHeight: rowLayout.implicitHeight + KestrinTheme.spacing.m * 2
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.card.color
                        clip: true

                        Rectangle {
                            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                            width: 4
                            color: row.colour
                        }
                        RowLayout {
                            id: rowLayout
                            anchors.fill: parent
                            anchors.leftMargin: KestrinTheme.spacing.m + 4
                            anchors.rightMargin: KestrinTheme.spacing.s
                            spacing: KestrinTheme.spacing.m
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: KestrinTheme.radius.chip
                                color: KestrinTheme.withOpacity(row.colour, row.kind === "staffBirthday" ? 0.20
                                                                           : row.kind === "childBirthday" ? 0.14 : 0.12)
                                Label {
                                    anchors.centerIn: parent
                                    visible: row.iconName === ""
                                    text: "🎂"
                                    font: KestrinTheme.text.titleLarge.font
                                }
                                KestrinIcon {
                                    anchors.centerIn: parent
                                    visible: row.iconName !== ""
                                    name: row.iconName
                                    color: row.colour
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: row.title
                                    wrapMode: Text.Wrap
                                    font: row.kind === "event" ? KestrinTheme.text.titleSmall.font
                                                               : KestrinTheme.text.bodyMedium.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    visible: row.subtitle !== ""
                                    text: row.subtitle
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                            }
                            KestrinIcon {
                                objectName: "yearlyIcon"
                                visible: row.kind === "event" && row.yearly && !vm.mayManageEvents
                                name: "repeat"
                                size: 18
                                color: KestrinTheme.adaptive.textMuted
                            }
                            KestrinOverflowMenu {
                                objectName: "eventMenu_" + row.eventId
                                visible: row.kind === "event" && vm.mayManageEvents
                                KestrinMenuEntry {
                                    objectName: "editEvent"
                                    text: qsTr("Edit")
                                    iconName: "edit"
                                    onTriggered: page.openEditEvent(row.eventId)
                                }
                                KestrinMenuEntry {
                                    objectName: "deleteEvent"
                                    text: qsTr("Delete")
                                    iconName: "delete"
                                    destructive: true
                                    onTriggered: page.askDelete(row.eventId, row.title)
                                }
                            }
                        }
                    }

                    footer: Item {
                        width: panel.width
                        implicitHeight: footerColumn.implicitHeight + KestrinTheme.spacing.s
                        height: implicitHeight

                        ColumnLayout {
                            id: footerColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top }
                            anchors.topMargin: KestrinTheme.spacing.s
                            spacing: KestrinTheme.spacing.s

                            ShimmerList {
                                objectName: "panelPlaceholder"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 3 * 68 + 2 * 10
                                visible: vm.panelFooter === 0
                                count: 3
                                itemHeight: 68
                            }

                            // An empty day: why there is nothing, and the way to start the log.
                            Label {
                                textFormat: Text.PlainText
                                objectName: "emptyDayText"
                                Layout.fillWidth: true
                                Layout.topMargin: KestrinTheme.spacing.l
                                visible: vm.panelFooter === 1
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: vm.emptyDayText
                                font: KestrinTheme.text.bodyMedium.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                            KestrinFilledButton {
                                objectName: "startLog"
                                Layout.fillWidth: true
                                visible: vm.panelFooter === 1 && vm.offersStartLog
                                iconName: "add"
                                text: vm.startLogText
                                onClicked: vm.openDailyLog()
                            }

                            // The class's attendance of the day.
                            RowLayout {
                                objectName: "attendance"
                                Layout.fillWidth: true
                                visible: vm.panelFooter === 2
                                spacing: KestrinTheme.spacing.s
                                Repeater {
                                    model: [
                                        { key: "present", icon: "check_circle", label: vm.presentText, colour: vm.accent },
                                        { key: "absent", icon: "cancel", label: vm.absentText, colour: vm.absentColour }
                                    ]
                                    delegate: Rectangle {
                                        id: stat
                                        required property var modelData
                                        objectName: "stat_" + modelData.key
                                        Layout.fillWidth: true
                                        implicitHeight: statRow.implicitHeight + KestrinTheme.spacing.s * 2
                                        radius: KestrinTheme.radius.chip
                                        color: KestrinTheme.withOpacity(modelData.colour, 0.10)
                                        border.width: KestrinTheme.divider.thickness
                                        border.color: KestrinTheme.withOpacity(modelData.colour, 0.20)
                                        RowLayout {
                                            id: statRow
                                            anchors.centerIn: parent
                                            spacing: KestrinTheme.spacing.xs
                                            KestrinIcon { name: stat.modelData.icon; size: 18; color: stat.modelData.colour }
                                            Label {
                                                textFormat: Text.PlainText
                                                objectName: "statLabel"
                                                text: stat.modelData.label
                                                font: KestrinTheme.text.labelLarge.font
                                                color: stat.modelData.colour
                                            }
                                        }
                                    }
                                }
                            }
                            KestrinFilledButton {
                                objectName: "openLog"
                                Layout.fillWidth: true
                                visible: vm.panelFooter === 2
                                iconName: "note_alt"
                                text: vm.openLogText
                                onClicked: vm.openDailyLog()
                            }
                        }
                    }
                }
            }
        }
    }
}
