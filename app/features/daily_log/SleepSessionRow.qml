import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One nap: "From" and "To" times, a close icon, and its notes. The notes field
// is filled once, when the row first shows, and then feeds every change back.
ColumnLayout {
    id: row

    property int startHour: 0
    property int startMinute: 0
    property int endHour: 0
    property int endMinute: 0
    property string notes
    signal startPicked(int hour, int minute)
    signal endPicked(int hour, int minute)
    signal notesEdited(string text)
    signal removeClicked()

    spacing: KestrinTheme.spacing.xs
    Component.onCompleted: notesField.text = row.notes

    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        KestrinTimeChip {
            objectName: "fromChip"
            text: qsTr("From")
            hour: row.startHour
            minute: row.startMinute
            onPicked: (hour, minute) => row.startPicked(hour, minute)
        }
        KestrinIcon { name: "arrow_forward"; size: 18; color: KestrinTheme.adaptive.textSecondary }
        KestrinTimeChip {
            objectName: "toChip"
            text: qsTr("To")
            hour: row.endHour
            minute: row.endMinute
            onPicked: (hour, minute) => row.endPicked(hour, minute)
        }
        Item { Layout.fillWidth: true }
        RoundButton {
            objectName: "removeRow"
            flat: true
            Accessible.name: qsTr("Remove")
            onClicked: row.removeClicked()
            contentItem: KestrinIcon { name: "close"; size: 18; color: KestrinTheme.adaptive.textSecondary }
        }
    }
    KestrinTextField {
        id: notesField
        objectName: "notesField"
        Layout.fillWidth: true
        label: qsTr("Notes")
        onTextEdited: row.notesEdited(text)
    }
}
