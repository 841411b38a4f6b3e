import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A small round count: white digits on the accent colour (or, `tinted`,
// accent digits on a pale accent); "99+" from 100; nothing at all for 0.
// `text` can name something else than a count ("3 new").
Rectangle {
    id: root

    property int count: 0
    property string text: KestrinListRules.countBadgeText(count)
    property color accent: KestrinTheme.scheme.primary
    property bool tinted: false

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
        color: root.tinted ? root.accent : KestrinTheme.pieces.onAccent
    }
}
