import QtQuick
import QtQuick.Layouts
import Kestrin.Shared

// Fields side by side (first and last name, phone and e-mail): each keeps an
// equal, fixed share of the row's width, so typing into one never shrinks
// its neighbour or moves it under the pointer. With `stackBelow` set, a row
// narrower than that stands its fields one under the other.
//
//   KestrinFieldRow {
//       KestrinTextField { objectName: "firstNameField"; label: qsTr("First Name") }
//       KestrinTextField { objectName: "lastNameField"; label: qsTr("Last Name") }
//   }
FieldRowLayout {
    Layout.fillWidth: true
    spacing: KestrinTheme.spacing.m
    rowSpacing: KestrinTheme.spacing.l
}
