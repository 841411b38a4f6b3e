import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One nappy change: its time, its type (chosen on a sheet of the four types),
// a close icon, and its notes.
ColumnLayout {
    id: row

    property int hour: 0
    property int minute: 0
    property string typeText
    property string notes
    // The four types: roles type, emoji, label.
    property var types: null
    signal timePicked(int hour, int minute)
    signal typePicked(int type)
    signal notesEdited(string text)
    signal removeClicked()

    spacing: KestrinTheme.spacing.xs
    Component.onCompleted: notesField.text = row.notes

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
        KestrinChip {
            objectName: "typeChip"
            kind: KestrinChips.Choice
            text: qsTr("Type")
            secondaryText: row.typeText
            onClicked: typeSheet.show(function(value, answered) { if (answered) row.typePicked(value) })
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

    KestrinBottomSheet {
        id: typeSheet
        sheetContent: Component {
            Column {
                bottomPadding: KestrinTheme.spacing.l
                Repeater {
                    model: row.types
                    delegate: KestrinListEntry {
                        required property int type
                        required property string emoji
                        required property string label
                        objectName: "nappyType_" + type
                        width: typeSheet.width
                        text: emoji + "  " + label
                        font: KestrinTheme.text.bodyLarge.font
                        onClicked: typeSheet.finish(type)
                    }
                }
            }
        }
    }
}
