import QtQuick
import Kestrin.Shared

// The square of an audit action: its colour, lightly tinted, holding its icon.
Item {
    id: root
    property color accent
    property string iconName
    implicitWidth: 44
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: KestrinTheme.radius.chip
        color: root.accent
        opacity: 0.12
    }
    KestrinIcon {
        anchors.centerIn: parent
        name: root.iconName
        color: root.accent
    }
}
