import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App

// "Sent" in green, or "Scheduled" in yellow, on a tint of its colour (the
// text in the nearest shade of that colour that reads).
Rectangle {
    id: chip
    property bool sent: false
    property string text
    readonly property color tone: sent ? KestrinTheme.scheme.primary : KestrinTheme.syncBanner.pendingBackground

    implicitWidth: label.implicitWidth + 2 * KestrinTheme.spacing.s
    implicitHeight: label.implicitHeight + KestrinTheme.spacing.xs
    radius: height / 2
    color: KestrinTheme.withOpacity(tone, 0.12)
    Label {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.text
        font: KestrinTheme.pieces.badge.font
        color: KestrinTheme.readable(chip.tone, chip.color, KestrinTheme.textGrounds)
    }
}
