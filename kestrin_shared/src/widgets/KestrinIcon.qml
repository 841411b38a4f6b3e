import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A Material icon by name ("add", "class", "child_care"), in the theme's icon
// colour unless told otherwise.
Label {
    property string name
    property real size: KestrinTheme.icon.size

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    color: KestrinTheme.icon.color
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
