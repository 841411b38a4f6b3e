import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Calendar

// The school calendar: the class chips (for staff who see every class), the
// month with up to three markers a day (a class log, events, birthdays), and
// the panel of the selected day. Administrators add events with the button
// and edit or delete them from the panel.
KestrinScaffold {
    id: screen
    objectName: "calendarScreen"
    title: qsTr("Calendar")

    readonly property CalendarViewModel viewModel: vm

    // An event asked for before the page under the bar is made opens once it is.
    function openNewEvent() { content.whenMade(page => page.openNewEvent()); }
    function openEditEvent(eventId) { content.whenMade(page => page.openEditEvent(eventId)); }

    CalendarViewModel {
        id: vm
        onMessage: text => SnackBar.show(text)
        onSelectedChanged: if (content.item) content.item.showSelection()
        onDailyLogRequested: (location, day) => {
            const view = screen.StackView.view;
            if (view && view.router)
                view.router.push(location, day);
        }
    }

    actions: [
        ToolButton {
            objectName: "refreshCalendar"
            Accessible.name: qsTr("Refresh")
            onClicked: vm.reload()
            KestrinIcon { anchors.centerIn: parent; name: "refresh" }
        }
    ]

    // Shown again (its branch chosen, or a page over it closed): the month
    // on show is read again, its kept rows staying until the new ones arrive.
    StackView.onActivated: vm.shown()
    onVisibleChanged: if (visible) vm.shown()

    fab: KestrinExtendedFab {
        objectName: "addEvent"
        visible: vm.mayManageEvents
        iconName: "add"
        text: ""
        accent: vm.accent
        Accessible.name: qsTr("Add event")
        onClicked: screen.openNewEvent()
    }

    // The most of the screen is made in the background, so that opening the
    // calendar for the first time draws no long frame.
    KestrinScreenContent {
        id: content
        objectName: "calendarContent"
        document: Qt.resolvedUrl("CalendarContent.qml")
        viewModel: vm
    }
}
