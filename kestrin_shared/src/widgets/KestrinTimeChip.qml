import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A time of day as a chip: its label ("From") and the time on a 24-hour
// clock ("07:05"). A tap opens the 24-hour picker on that time; a picked
// time is emitted as picked(hour, minute) for the owner to store (the chip
// shows what it is given); cancelling the picker changes nothing.
KestrinChip {
    id: chip

    property int hour: 0
    property int minute: 0
    readonly property alias picker: picker
    signal picked(int hour, int minute)

    kind: KestrinChips.Choice
    iconName: "schedule"
    secondaryText: picker.logic.format(hour, minute)
    onClicked: picker.openAt(hour, minute)

    KestrinTimePicker {
        id: picker
        onAccepted: (hour, minute) => chip.picked(hour, minute)
    }
}
