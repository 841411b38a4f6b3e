import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One entry of a KestrinOverflowMenu (or any Menu): an optional icon and the
// text; a `destructive` entry (delete, remove) shows both in red.
MenuItem {
    id: root

    property string iconName
    property bool destructive: false
    readonly property color tone: destructive ? KestrinTheme.pieces.destructive : KestrinTheme.adaptive.textPrimary

    // An entry is never checked and opens no menu of its own: the style's
    // check box and arrow are not made (each is a picture, and the first
    // picture a process loads makes it load every image format's plugin).
    indicator: null
    arrow: null

    font.family: KestrinTheme.fontFamily
    font.pixelSize: KestrinTheme.text.bodyMedium.size
    font.weight: Font.DemiBold

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m
        KestrinIcon {
            visible: root.iconName !== ""
            name: root.iconName
            size: 20
            color: root.destructive ? root.tone : KestrinTheme.icon.color
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.text
            font: root.font
            color: root.tone
            elide: Text.ElideRight
        }
    }
}
