pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One meal: its name, then "Ate well", "Ate some" and "Ate none"; a tap on
// the selected one clears it.
ColumnLayout {
    id: row

    property string title
    property int selected: -1
    property var accents: [KestrinTheme.scheme.primary, KestrinTheme.scheme.primary, KestrinTheme.scheme.primary]
    signal picked(int status)

    spacing: KestrinTheme.spacing.xs
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: row.title
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textPrimary
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        Repeater {
            model: [
                { emoji: "😊", label: qsTr("Ate well") },
                { emoji: "😐", label: qsTr("Ate some") },
                { emoji: "😞", label: qsTr("Ate none") }
            ]
            delegate: ChoiceTile {
                required property int index
                required property var modelData
                objectName: "meal_" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                emoji: modelData.emoji
                label: modelData.label
                selected: row.selected === index
                accent: row.accents[index]
                onClicked: row.picked(index)
            }
        }
    }
}
