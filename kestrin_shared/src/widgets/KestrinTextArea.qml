import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The filled text field on several lines: the look of KestrinTextField
// (label, hint, icon, error and helper lines), growing with its text from
// `minLines` to `maxLines` lines and scrolling beyond (`maxLines` below 1:
// no limit). Return inserts a line break.
//
//   KestrinTextArea { label: qsTr("Notes"); minLines: 3; maxLines: 3; text: vm.notes
//                     onTextEdited: vm.notes = text }
KestrinFieldFrame {
    id: root

    property alias text: area.text
    property string placeholderText
    property int minLines: 1
    property int maxLines: 4
    property alias inputMethodHints: area.inputMethodHints
    property alias readOnly: area.readOnly
    property alias horizontalAlignment: area.horizontalAlignment
    property alias fontFamily: area.font.family
    property alias fontPixelSize: area.font.pixelSize
    property alias fontWeight: area.font.weight
    // The editor itself, for focus and selection.
    readonly property alias field: area
    // The lines shown now.
    readonly property int shownLines: KestrinFieldRules.visibleLines(area.lineCount, minLines, maxLines)

    // A change of the text while the field has the focus (typing, pasting).
    signal textEdited()
    signal editingFinished()

    function selectAll() { area.selectAll() }
    function clear() {
        area.clear()
        root.textEdited()
    }

    editor: scroller
    focusItem: area
    hasText: area.length > 0
    editorFont: area.font
    alignTop: true
    activeFocusOnTab: true

    Flickable {
        id: scroller
        objectName: "fieldScroller"
        anchors.fill: parent
        implicitWidth: area.implicitWidth
        implicitHeight: root.shownLines * metrics.lineSpacing + area.topPadding + area.bottomPadding
        contentWidth: width
        contentHeight: area.implicitHeight
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        FontMetrics { id: metrics; font: area.font }

        TextArea.flickable: TextArea {
            id: area
            objectName: "fieldEditor"
            focus: true
            // A preferred width of its own, not of its text: wrapped text is as
            // wide as the area is, so the style's width from the text came back
            // through the layouts around the field (a sheet as high as its
            // content) as a binding loop. The field takes the width it is given.
            implicitWidth: leftPadding + rightPadding + metrics.averageCharacterWidth * 20
            placeholderText: KestrinFieldRules.showsHint(root.label !== "", root.focused, root.hasText)
                             ? root.placeholderText : ""
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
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
            onTextChanged: if (activeFocus) root.textEdited()
            onEditingFinished: root.editingFinished()
            // The hint is drawn as written, like the text.
            Component.onCompleted: KestrinText.showAsWritten(area)
        }
    }
}
