import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A small round count: white digits on the accent colour (or, `tinted`,
// accent digits on a pale accent); "99+" from 100; nothing at all for 0.
// `text` can name something else than a count ("3 new"). The digits take
// the nearest shade that reads on the badge (KestrinTheme.onFill /
// readable), unless `keepInk` keeps `ink` as the screen's design gives it.
Rectangle {
    id: root

    property int count: 0
    property string text: KestrinListRules.countBadgeText(count)
    property color accent: KestrinTheme.scheme.primary
    property bool tinted: false
    property color ink: KestrinTheme.pieces.onAccent
    property bool keepInk: false

    visible: text !== ""
    implicitHeight: Math.max(20, label.implicitHeight + KestrinTheme.spacing.xs)
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + KestrinTheme.spacing.m)
    radius: height / 2
    color: tinted ? KestrinTheme.withOpacity(accent, 0.16) : accent
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        textFormat: Text.PlainText
        objectName: "badgeText"
        anchors.centerIn: parent
        // A badge given less than its width cuts its text short.
        width: Math.min(implicitWidth, Math.max(0, root.width - KestrinTheme.spacing.m))
        elide: Text.ElideRight
        text: root.text
        font: KestrinTheme.pieces.badge.font
        color: root.tinted ? (root.keepInk ? root.accent : KestrinTheme.readable(root.accent, root.color, KestrinTheme.textGrounds))
                           : (root.keepInk ? root.ink : KestrinTheme.onFill(root.ink, root.color, KestrinTheme.textGrounds))
    }
}
