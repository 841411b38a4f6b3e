import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// One side of a changed field: the value in its colour (the nearest shade
// of it that reads) on a light tint, struck through for the old value.
Item {
    id: root
    property color accent
    property string text
    property bool struck: false
    readonly property color tint: KestrinTheme.withOpacity(root.accent, 0.08)
    implicitHeight: label.implicitHeight + KestrinTheme.spacing.s * 2

    Rectangle {
        anchors.fill: parent
        radius: KestrinTheme.radius.chip
        color: root.tint
    }
    Label {
        id: label
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.s
        text: root.text
        wrapMode: Text.Wrap
        font.family: KestrinTheme.text.bodyMedium.font.family
        font.pixelSize: KestrinTheme.text.bodyMedium.font.pixelSize
        font.strikeout: root.struck
        color: KestrinTheme.readable(root.accent, root.tint, KestrinTheme.textGrounds)
    }
}
