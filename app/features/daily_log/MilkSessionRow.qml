pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One milk feed: its time, the amount in ml, a close icon, the source chips
// ("Breast", "Formula", "—") and its notes. The amount and notes fields are
// filled once, when the row first shows.
ColumnLayout {
    id: row

    property int hour: 0
    property int minute: 0
    property string amountText
    property int source: 2
    property string notes
    signal timePicked(int hour, int minute)
    signal amountEdited(string text)
    signal sourcePicked(int source)
    signal notesEdited(string text)
    signal removeClicked()

    spacing: KestrinTheme.spacing.xs
    Component.onCompleted: {
        amountField.text = row.amountText;
        notesField.text = row.notes;
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        KestrinTimeChip {
            objectName: "timeChip"
            text: qsTr("Time")
            hour: row.hour
            minute: row.minute
            onPicked: (hour, minute) => row.timePicked(hour, minute)
        }
        KestrinIcon { name: "arrow_forward"; size: 18; color: KestrinTheme.adaptive.textSecondary }
        KestrinTextField {
            id: amountField
            objectName: "amountField"
            Layout.fillWidth: true
            label: qsTr("Amount (ml)")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: row.amountEdited(text)
        }
        RoundButton {
            objectName: "removeRow"
            flat: true
            Accessible.name: qsTr("Remove")
            onClicked: row.removeClicked()
            contentItem: KestrinIcon { name: "close"; size: 18; color: KestrinTheme.adaptive.textSecondary }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        Repeater {
            model: [qsTr("Breast"), qsTr("Formula"), "—"]
            delegate: KestrinChip {
                required property int index
                required property string modelData
                objectName: "source_" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                kind: KestrinChips.Choice
                text: modelData
                selected: row.source === index
                onClicked: row.sourcePicked(index)
            }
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
