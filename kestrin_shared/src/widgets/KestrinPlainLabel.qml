import QtQuick
import QtQuick.Controls

// A label for text that comes from the school's data, the local store or a
// person: drawn exactly as written. A name such as "<b>Sam</b>" or
// "Wet & Dirty" shows its characters; nothing in it is read as markup, an
// address to fetch or a shortcut marker.
//
//   KestrinPlainLabel { text: vm.childName; font: KestrinTheme.text.titleSmall.font }
Label {
    textFormat: Text.PlainText
}
