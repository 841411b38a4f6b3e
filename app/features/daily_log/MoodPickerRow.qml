pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// Four mood tiles (happy, tired, upset, unwell); a tap on the selected one
// clears it.
RowLayout {
    id: row

    property var labels: []
    property var emojis: []
    property int selected: -1
    property color accent: KestrinTheme.scheme.primary
    signal picked(int mood)

    spacing: KestrinTheme.spacing.s
    Repeater {
        model: row.emojis.length
        delegate: ChoiceTile {
            required property int index
            objectName: "mood_" + index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            emoji: row.emojis[index]
            label: row.labels[index] !== undefined ? row.labels[index] : ""
            selected: row.selected === index
            accent: row.accent
            onClicked: row.picked(index)
        }
    }
}
