import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The search field of the lists and pickers: a filled field with a search
// icon, the hint, and a clear button while it holds text. It hands on the
// text exactly as typed (`searched`, also "" after clearing); lower-casing
// or trimming it is the screen's rule.
//
//   KestrinSearchField { placeholderText: qsTr("Search families…"); onSearched: (text) => vm.query = text }
KestrinTextField {
    id: root

    // Takes the focus as soon as it is shown (in a picker sheet).
    property bool autoFocus: false

    // The text after every change, as typed.
    signal searched(string text)

    iconName: "search"
    trailingIconName: "close"
    trailingVisible: KestrinFieldRules.showsClearButton(text)
    trailingToolTip: qsTr("Clear")
    inputMethodHints: Qt.ImhNoPredictiveText

    onTextEdited: root.searched(root.text)
    onTrailingClicked: {
        root.clear()
        root.field.forceActiveFocus()
    }
    onVisibleChanged: if (visible && autoFocus) field.forceActiveFocus()
    Component.onCompleted: if (visible && autoFocus) field.forceActiveFocus()
}
