import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A code to read out or pass on (an invite code, a family code): monospace,
// letter-spaced, with a copy button that puts it on the system clipboard and
// then says `copied(text)`, so that the screen (or the snack bar host) shows
// `copiedMessage` ("Copied!" unless the screen names its own).
//
//   KestrinCodeText { text: row.code; color: KestrinTheme.scheme.primary
//                     onCopied: snackBar.showShort(copiedMessage) }
Item {
    id: root

    property string text
    property real size: KestrinTheme.fontSize.code
    property real letterSpacing: KestrinTheme.pieces.codeLetterSpacing
    property int weight: Font.Bold
    property color color: KestrinTheme.adaptive.textPrimary
    property int horizontalAlignment: Text.AlignLeft
    property bool copyable: true
    property color copyColor: KestrinTheme.scheme.primary
    property string copyToolTip: qsTr("Copy")
    property string copiedMessage: qsTr("Copied!")

    // The code is on the clipboard.
    signal copied(string text)

    // Copies the code; true when it is on the clipboard.
    function copy() {
        if (!KestrinFieldRules.copy(root.text))
            return false
        root.copied(root.text)
        return true
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: KestrinTheme.spacing.s

        Label {
            textFormat: Text.PlainText
            objectName: "codeText"
            Layout.fillWidth: true
            text: root.text
            horizontalAlignment: root.horizontalAlignment
            font.family: KestrinTheme.codeFontFamily
            font.pixelSize: root.size
            font.weight: root.weight
            font.letterSpacing: root.letterSpacing
            color: root.color
            elide: Text.ElideRight
        }
        ToolButton {
            objectName: "copyButton"
            visible: root.copyable
            focusPolicy: Qt.TabFocus
            ToolTip.visible: hovered
            ToolTip.text: root.copyToolTip
            Accessible.name: root.copyToolTip
            onClicked: root.copy()
            KestrinIcon {
                anchors.centerIn: parent
                name: "content_copy"
                size: KestrinTheme.icon.size * 0.8
                color: root.copyColor
            }
        }
    }
}
