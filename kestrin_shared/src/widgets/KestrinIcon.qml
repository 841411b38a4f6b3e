import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Kestrin.Shared

// An icon in the theme's icon colour unless told otherwise: a Material icon
// by name ("add", "class", "child_care"), or one drawn from an image file
// (`source`), which takes the colour too, so that it follows the theme like
// every other icon.
Label {
    id: root
    textFormat: Text.PlainText
    property string name
    property url source
    property real size: KestrinTheme.icon.size

    readonly property bool _fromFile: source.toString() !== ""

    text: _fromFile ? "" : name
    font.family: KestrinTheme.iconFontFamily
    font.pixelSize: size
    color: KestrinTheme.icon.color
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    // Drawn from a file the text is empty: the padding gives the icon its size.
    leftPadding: _fromFile ? size / 2 : 0
    rightPadding: _fromFile ? size / 2 : 0

    IconImage {
        objectName: "iconImage"
        visible: root._fromFile
        anchors.centerIn: parent
        width: root.size
        height: root.size
        sourceSize: Qt.size(root.size, root.size)
        source: root._fromFile ? root.source : ""
        color: root.color
    }
}
