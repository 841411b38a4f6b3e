import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The date picker: a month of days between firstDate and lastDate (either
// may be left unset), opened on initialDate, clamped into the range. Only
// days that selectableDay allows can be picked (a function taking a Date at
// local midnight and its "yyyy-MM-dd" key, or a KestrinDayRule from C++).
// The month title opens a list of years. "OK" emits picked(date);
// "Cancel", Esc or a click outside emit cancelled() and change nothing.
// Month and weekday names and the first day of the week follow `locale`
// (the engine's UI language, Qt.uiLanguage, unless told otherwise).
Popup {
    id: picker

    property alias firstDate: calendarState.firstDate
    property alias lastDate: calendarState.lastDate
    property date initialDate
    property alias selectableDay: calendarState.selectableDay
    property string helpText: qsTr("Select date")
    // What the picked day stands for (e.g. a billing month): the name a
    // screen reader gives the grid of days; none by default.
    property string fieldLabel: ""
    property color accent: KestrinTheme.scheme.primary
    property color accentText: KestrinTheme.scheme.onPrimary
    readonly property alias calendarState: calendarState
    // The day chosen so far in this opening (invalid when none).
    readonly property alias selectedDate: calendarState.selectedDate
    property bool choosingYear: false
    locale: Qt.uiLanguage !== "" ? Qt.locale(Qt.uiLanguage) : Qt.locale()
    signal picked(date date)
    signal cancelled()

    // Whether "OK" or "Cancel" already answered this opening.
    property bool settled: false
    // Whether the picker has opened (its days made) at least once.
    property bool made: false

    function finish(ok) {
        if (picker.settled)
            return;
        picker.settled = true;
        if (ok && calendarState.hasSelection)
            picker.picked(calendarState.selectedDay);
        else
            picker.cancelled();
        picker.close();
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: KestrinTheme.spacing.xl
    onAboutToShow: {
        picker.made = true;
        picker.settled = false;
        picker.choosingYear = false;
        calendarState.reset(picker.initialDate);
    }
    onOpened: body.forceActiveFocus()
    onClosed: finish(false)

    KestrinCalendarState {
        id: calendarState
        localeName: picker.locale.name
    }

    // "Cancel" and "OK": flat buttons with the accent's label, in sentence case.
    component TextAction: Button {
        id: action
        property color tone
        flat: true
        contentItem: Label {
            textFormat: Text.PlainText
            text: action.text
            font: KestrinTheme.textButton.label.font
            color: action.tone
            opacity: action.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    background: Rectangle {
        color: KestrinTheme.scheme.surface
        radius: KestrinTheme.radius.dialog
    }

    contentItem: ColumnLayout {
        id: body
        spacing: KestrinTheme.spacing.s
        focus: true
        // Arrow keys move the chosen day (a day, a week), Enter answers it.
        Keys.onLeftPressed: calendarState.moveSelection(-1)
        Keys.onRightPressed: calendarState.moveSelection(1)
        Keys.onUpPressed: calendarState.moveSelection(-7)
        Keys.onDownPressed: calendarState.moveSelection(7)
        Keys.onReturnPressed: if (calendarState.hasSelection) picker.finish(true)
        Keys.onEnterPressed: if (calendarState.hasSelection) picker.finish(true)

        Label {
            textFormat: Text.PlainText
            objectName: "datePickerHelpText"
            text: picker.helpText
            font: KestrinTheme.text.labelMedium.font
            color: KestrinTheme.text.labelMedium.color
        }
        Label {
            textFormat: Text.PlainText
            objectName: "datePickerHeadline"
            text: calendarState.selectedTitle
            font: KestrinTheme.text.headlineLarge.font
            color: KestrinTheme.text.headlineLarge.color
            Layout.minimumHeight: KestrinTheme.text.headlineLarge.size * 1.4
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: KestrinTheme.divider.thickness
            color: KestrinTheme.divider.color
        }

        RowLayout {
            spacing: KestrinTheme.spacing.xs
            AbstractButton {
                id: monthButton
                objectName: "datePickerMonthTitle"
                focusPolicy: Qt.StrongFocus
                Accessible.name: calendarState.monthTitle
                onClicked: picker.choosingYear = !picker.choosingYear
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        textFormat: Text.PlainText
                        text: calendarState.monthTitle
                        font: KestrinTheme.pickers.title.font
                        color: KestrinTheme.pickers.title.color
                    }
                    KestrinIcon {
                        name: picker.choosingYear ? "arrow_drop_up" : "arrow_drop_down"
                    }
                }
                background: Rectangle {
                    radius: KestrinTheme.radius.chip
                    color: KestrinTheme.withOpacity(picker.accent, monthButton.hovered || monthButton.visualFocus ? 0.08 : 0)
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                id: datePickerPrevious
                objectName: "datePickerPrevious"
                visible: !picker.choosingYear
                enabled: calendarState.canGoPrevious
                Accessible.name: qsTr("Previous month")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: calendarState.previousMonth()
                contentItem: KestrinIcon {
                    name: "chevron_left"
                    opacity: datePickerPrevious.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                }
            }
            ToolButton {
                id: datePickerNext
                objectName: "datePickerNext"
                visible: !picker.choosingYear
                enabled: calendarState.canGoNext
                Accessible.name: qsTr("Next month")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: calendarState.nextMonth()
                contentItem: KestrinIcon {
                    name: "chevron_right"
                    opacity: datePickerNext.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                }
            }
        }

        // The month's days and the years (some sixty controls) are made the
        // first time the picker opens: a screen with a date field does not
        // make them on its own opening.
        Loader {
            Layout.preferredWidth: KestrinTheme.pickers.dayCellSize * 7
            Layout.preferredHeight: KestrinTheme.pickers.dayCellSize * 7
            active: picker.made
            sourceComponent: Component {
                StackLayout {
                    currentIndex: picker.choosingYear ? 1 : 0

                    ColumnLayout {
                        spacing: 0
                        DayOfWeekRow {
                            locale: picker.locale
                            Layout.fillWidth: true
                            delegate: Label {
                                textFormat: Text.PlainText
                                required property string narrowName
                                text: narrowName
                                font: KestrinTheme.pickers.weekday.font
                                color: KestrinTheme.pickers.weekday.color
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        MonthGrid {
                            id: grid
                            objectName: "datePickerGrid"
                            Accessible.name: picker.fieldLabel
                            locale: picker.locale
                            year: calendarState.year
                            month: calendarState.gridMonth
                            spacing: 0
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            delegate: AbstractButton {
                                id: cell
                                // MonthGrid sets context properties on its cells ("pressed"): the
                        // cells take no required properties, and this file is not
                        // "ComponentBehavior: Bound", whose contexts refuse them.
                                readonly property int cellYear: model.year
                                readonly property int cellMonth: model.month + 1
                                readonly property int cellDay: model.day
                                // The revision is read inside the expression: a bare
                                // statement that only reads it can be compiled away.
                                readonly property var info: calendarState.revision >= 0
                                                            ? calendarState.day(cellYear, cellMonth, cellDay) : ({})
                                objectName: "datePickerDay-" + info.key
                                // Days of the neighbouring months keep their place in the grid (a
                                // hidden cell would let the grid close up and put every day under
                                // another weekday), but are not drawn.
                                opacity: info.inShownMonth ? 1 : 0
                                enabled: info.inShownMonth && info.selectable
                                focusPolicy: Qt.NoFocus
                                Accessible.name: info.key
                                Accessible.checked: info.selected
                                onClicked: {
                                    calendarState.select(cellYear, cellMonth, cellDay);
                                    body.forceActiveFocus();
                                }
                                background: Rectangle {
                                    anchors.centerIn: parent
                                    width: Math.min(cell.width, cell.height) - KestrinTheme.spacing.xs
                                    height: width
                                    radius: width / 2
                                    color: cell.info.selected
                                           ? picker.accent
                                           : KestrinTheme.withOpacity(picker.accent, cell.hovered && cell.enabled ? 0.12 : 0)
                                    border.width: cell.info.today && !cell.info.selected ? KestrinTheme.divider.thickness : 0
                                    border.color: picker.accent
                                }
                                contentItem: Label {
                                    textFormat: Text.PlainText
                                    text: cell.cellDay
                                    font.family: KestrinTheme.pickers.day.font.family
                                    font.pixelSize: KestrinTheme.pickers.day.size
                                    font.weight: cell.info.selected || cell.info.today ? Font.Bold : KestrinTheme.pickers.day.font.weight
                                    color: cell.info.selected ? picker.accentText
                                                              : cell.info.today ? picker.accent : KestrinTheme.pickers.day.color
                                    opacity: cell.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }

                    GridView {
                        id: years
                        objectName: "datePickerYears"
                        clip: true
                        cellWidth: width / 3
                        cellHeight: KestrinTheme.pickers.dayCellSize + KestrinTheme.spacing.s
                        model: Math.max(0, calendarState.lastYear - calendarState.firstYear + 1)
                        ScrollBar.vertical: ScrollBar {}
                        onVisibleChanged: if (visible)
                            positionViewAtIndex(calendarState.year - calendarState.firstYear, GridView.Center)
                        delegate: AbstractButton {
                            id: yearCell
                            required property int index
                            readonly property int year: calendarState.firstYear + index
                            readonly property bool shown: year === calendarState.year
                            objectName: "datePickerYear-" + year
                            width: years.cellWidth
                            height: years.cellHeight
                            Accessible.name: String(year)
                            onClicked: {
                                calendarState.showYear(year);
                                picker.choosingYear = false;
                            }
                            background: Rectangle {
                                anchors.centerIn: parent
                                width: parent.width - KestrinTheme.spacing.s
                                height: KestrinTheme.pickers.dayCellSize - KestrinTheme.spacing.xs
                                radius: height / 2
                                color: yearCell.shown ? picker.accent
                                                      : KestrinTheme.withOpacity(picker.accent, yearCell.hovered ? 0.12 : 0)
                            }
                            contentItem: Label {
                                textFormat: Text.PlainText
                                text: yearCell.year
                                font: KestrinTheme.pickers.day.font
                                color: yearCell.shown ? picker.accentText : KestrinTheme.pickers.day.color
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: KestrinTheme.spacing.s
            TextAction {
                objectName: "datePickerCancel"
                text: qsTr("Cancel")
                tone: picker.accent
                onClicked: picker.finish(false)
            }
            TextAction {
                objectName: "datePickerOk"
                text: qsTr("OK")
                enabled: calendarState.hasSelection
                tone: picker.accent
                onClicked: picker.finish(true)
            }
        }
    }
}
