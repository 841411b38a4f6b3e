import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// One side of a changed field: the value in its colour on a light tint,
// struck through for the old value.
Item {
    id: root
    property color accent
    property string text
    property bool struck: false
    implicitHeight: label.implicitHeight + KestrinTheme.spacing.s * 2

    Rectangle {
        anchors.fill: parent
        radius: KestrinTheme.radius.chip
        color: root.accent
        opacity: 0.08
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
        color: root.accent
    }
}
