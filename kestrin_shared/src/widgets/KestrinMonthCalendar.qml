import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A month of days with paging (chevrons, or a sideways drag), today and the
// selected day marked, and up to three coloured markers under each day.
//
//   firstDate, lastDate   the range that can be paged and tapped
//   focusedDate           a day of the month to show; paging reports the
//                         month shown through monthShown(year, month)
//   selectedDate          the selected day; a tap selects the day and emits
//                         dayClicked(date)
//   markers               a function (key "yyyy-MM-dd", Date at local
//                         midnight) → array of colours, or an object from key
//                         to array of colours; only the first three show.
//                         Call refreshMarkers() when a function's answers change.
//   locale                month and weekday names, first day of the week
//                         (the engine's UI language, Qt.uiLanguage,
//                         unless told otherwise)
//   accent, accentText    the selected day's circle and its text; today is
//                         the accent on the accent's tint
Control {
    id: calendar

    property alias firstDate: calendarState.firstDate
    property alias lastDate: calendarState.lastDate
    property alias selectedDate: calendarState.selectedDate
    property alias today: calendarState.today
    property alias selectableDay: calendarState.selectableDay
    property date focusedDate
    property var markers: null
    property color accent: KestrinTheme.pickers.accent
    property color accentText: KestrinTheme.pickers.onAccent
    readonly property alias year: calendarState.year
    readonly property alias month: calendarState.month
    readonly property alias calendarState: calendarState
    signal dayClicked(date date)
    signal monthShown(int year, int month)

    property int markersRevision: 0
    function refreshMarkers() {
        calendar.markersRevision += 1;
    }
    function previousMonth() {
        if (calendarState.previousMonth())
            calendar.monthShown(calendarState.year, calendarState.month);
    }
    function nextMonth() {
        if (calendarState.nextMonth())
            calendar.monthShown(calendarState.year, calendarState.month);
    }

    locale: Qt.uiLanguage !== "" ? Qt.locale(Qt.uiLanguage) : Qt.locale()
    onFocusedDateChanged: calendarState.showDate(calendar.focusedDate)
    Component.onCompleted: calendarState.showDate(calendar.focusedDate)

    KestrinCalendarState {
        id: calendarState
        localeName: calendar.locale.name
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.xs

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                id: calendarPrevious
                objectName: "calendarPrevious"
                enabled: calendarState.canGoPrevious
                Accessible.name: qsTr("Previous month")
                onClicked: calendar.previousMonth()
                contentItem: KestrinIcon {
                    name: "chevron_left"
                    opacity: calendarPrevious.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "calendarTitle"
                Layout.fillWidth: true
                text: calendarState.monthTitle
                font: KestrinTheme.pickers.title.font
                color: KestrinTheme.pickers.title.color
                horizontalAlignment: Text.AlignHCenter
            }
            ToolButton {
                id: calendarNext
                objectName: "calendarNext"
                enabled: calendarState.canGoNext
                Accessible.name: qsTr("Next month")
                onClicked: calendar.nextMonth()
                contentItem: KestrinIcon {
                    name: "chevron_right"
                    opacity: calendarNext.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                }
            }
        }

        DayOfWeekRow {
            locale: calendar.locale
            Layout.fillWidth: true
            delegate: Label {
                textFormat: Text.PlainText
                required property string shortName
                text: shortName
                font: KestrinTheme.pickers.weekday.font
                color: KestrinTheme.pickers.weekday.color
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        MonthGrid {
            id: grid
            objectName: "calendarGrid"
            locale: calendar.locale
            year: calendarState.year
            month: calendarState.gridMonth
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Under an open sheet or dialog the month stays: a drag there is the sheet's.
            KestrinModalCover {
                id: gridCover
                item: grid
            }
            DragHandler {
                id: swipe
                enabled: !gridCover.covered
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        return;
                    const threshold = grid.width / 7;
                    if (translation.x <= -threshold)
                        calendar.nextMonth();
                    else if (translation.x >= threshold)
                        calendar.previousMonth();
                }
            }

            delegate: AbstractButton {
                id: cell
                // MonthGrid sets context properties on its cells ("pressed"): the
                // cells take no required properties, and this file is not
                // "ComponentBehavior: Bound", whose contexts refuse them.
                readonly property int cellYear: model.year
                readonly property int cellMonth: model.month + 1
                readonly property int cellDay: model.day
                // The revisions are read inside the expressions themselves: a
                // bare statement that only reads them can be compiled away,
                // and the cell would then not follow a new selection.
                readonly property var info: calendarState.revision >= 0
                                            ? calendarState.day(cellYear, cellMonth, cellDay) : ({})
                readonly property var colours: calendarState.revision >= 0 && calendar.markersRevision >= 0
                                               && info.inShownMonth
                                               ? calendarState.markers(calendar.markers, cellYear, cellMonth, cellDay)
                                               : []
                objectName: "calendarDay-" + info.key
                // Days of the neighbouring months keep their place in the grid (a
                // hidden cell would let the grid close up and put every day under
                // another weekday), but are not drawn.
                opacity: info.inShownMonth ? 1 : 0
                enabled: info.inShownMonth && info.selectable
                focusPolicy: Qt.NoFocus
                implicitHeight: KestrinTheme.pickers.dayCellSize + KestrinTheme.spacing.m
                // At least a seventh of the grid's width, whatever the grid
                // measured when it made its cells: the grid sizes its cells
                // only when its own size changes, and a month made in the
                // background (an asynchronous Loader) has its size before its
                // cells exist.
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding,
                                        (grid.availableWidth - 6 * grid.spacing) / 7)
                Accessible.name: info.key
                Accessible.checked: info.selected
                onClicked: {
                    if (calendarState.select(cellYear, cellMonth, cellDay))
                        calendar.dayClicked(calendarState.selectedDay);
                }

                background: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) - KestrinTheme.spacing.m
                        height: width
                        radius: width / 2
                        color: cell.info.selected
                               ? calendar.accent
                               : cell.info.today ? KestrinTheme.withOpacity(calendar.accent, KestrinTheme.pickers.todayOpacity)
                                                 : KestrinTheme.withOpacity(calendar.accent, cell.hovered && cell.enabled ? 0.08 : 0)
                    }
                    Row {
                        objectName: "calendarMarkers"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: parent.height - KestrinTheme.pickers.markerBottomOffset - height / 2
                        Repeater {
                            model: cell.colours
                            delegate: Item {
                                id: marker
                                required property color modelData
                                width: KestrinTheme.pickers.markerSize + 2 * KestrinTheme.pickers.markerSpacing
                                height: KestrinTheme.pickers.markerSize
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: KestrinTheme.pickers.markerSize
                                    height: width
                                    radius: width / 2
                                    color: marker.modelData
                                }
                            }
                        }
                    }
                }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: cell.cellDay
                    font.family: KestrinTheme.pickers.day.font.family
                    font.pixelSize: KestrinTheme.pickers.day.size
                    font.weight: cell.info.selected || cell.info.today ? Font.Bold : KestrinTheme.pickers.day.font.weight
                    color: cell.info.selected ? calendar.accentText
                                              : cell.info.today ? calendar.accent : KestrinTheme.pickers.day.color
                    opacity: cell.enabled ? 1 : KestrinTheme.pickers.disabledOpacity
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
