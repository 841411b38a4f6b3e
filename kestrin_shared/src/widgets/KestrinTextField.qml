import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The filled text field of every form, on one line (KestrinTextArea for
// several): filled, no border at rest, the accent border while focused, red
// with the error text under it while `errorText` is set. Optional: a label
// that floats above the text, a hint, a leading icon, a prefix such as
// "R " and a suffix, a trailing button and a helper line (KestrinFieldFrame).
//
//   KestrinTextField {
//       label: qsTr("Amount"); prefix: "R "; iconName: "payments"
//       inputMethodHints: Qt.ImhFormattedNumbersOnly
//       errorText: vm.amountError
//       onTextEdited: vm.amount = text
//   }
//
// A binding on `text` stays while the user types (as on a TextField).
KestrinFieldFrame {
    id: root

    property alias text: input.text
    property string placeholderText
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property alias readOnly: input.readOnly
    property alias horizontalAlignment: input.horizontalAlignment
    property alias fontFamily: input.font.family
    property alias fontPixelSize: input.font.pixelSize
    property alias letterSpacing: input.font.letterSpacing
    property alias fontWeight: input.font.weight
    // The editor itself, for focus and selection.
    readonly property alias field: input

    signal accepted()
    signal textEdited()
    signal editingFinished()

    function selectAll() { input.selectAll() }
    // Empties the field as an edit of the user's would.
    function clear() {
        input.clear()
        root.textEdited()
    }

    editor: input
    hasText: input.length > 0
    editorFont: input.font
    activeFocusOnTab: true

    TextField {
        id: input
        objectName: "fieldEditor"
        anchors.fill: parent
        focus: true
        placeholderText: KestrinFieldRules.showsHint(root.label !== "", root.focused, root.hasText) ? root.placeholderText : ""
        leftPadding: root.editorStart
        rightPadding: root.editorEnd
        topPadding: root.editorTop
        bottomPadding: root.editorBottom
        color: KestrinTheme.adaptive.textPrimary
        placeholderTextColor: KestrinTheme.adaptive.textMuted
        selectByMouse: true
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.fontSize.field
        font.weight: Font.Medium
        background: null
        onTextEdited: root.textEdited()
        onAccepted: root.accepted()
        onEditingFinished: root.editingFinished()
        // The hint is drawn as written, like the text.
        Component.onCompleted: KestrinText.showAsWritten(input)
    }
}
