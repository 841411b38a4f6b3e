import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A row of a list or of a choice sheet that is tapped as a whole, showing its
// text exactly as written: "Wet & Dirty" keeps its "&" (the toolkit's own
// delegate would take it for a shortcut marker) and nothing in a name is read
// as markup.
//
//   KestrinListEntry { text: model.label; onClicked: sheet.finish(model.value) }
ItemDelegate {
    id: control

    contentItem: Label {
        objectName: "listEntryText"
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
