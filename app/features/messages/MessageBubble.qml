import QtQuick
import Kestrin.Shared

// One row of a conversation: above the first message of a day its label
// between two lines, then the message: mine on the right in green with a
// read tick, others' on the left after a person avatar, with the sender's
// name above the text.
//
// A long conversation scrolls through hundreds of these, so a row is drawn
// flat: plain texts and rectangles placed by hand (no layouts), and only the
// pieces it shows are made (the day label, the avatar and the sender's name,
// the read tick each only where they show).
Item {
    id: bubble

    property string body
    property bool mine: false
    property string senderName
    property string timeText
    property bool read: false
    property color readTickColour
    // Above the first message of a day; else empty.
    property string dayLabel
    // The widest a bubble may be.
    property real maxWidth: width * 0.72
    // The row's content keeps this far from its left and right edges.
    property real sideMargin: 0

    readonly property real cornerRadius: KestrinTheme.radius.banner
    readonly property real tailRadius: KestrinTheme.radius.banner / 4
    readonly property color fillColour: mine ? KestrinTheme.pieces.accentFill : KestrinTheme.adaptive.surface
    readonly property color ink: mine ? KestrinTheme.pieces.onAccentFill : KestrinTheme.adaptive.textPrimary
    // The time under one's own message, fainter than its text (in the dark
    // theme no fainter than still reads on the pale green).
    readonly property color footInk: mine ? KestrinTheme.withOpacity(KestrinTheme.pieces.onAccentFill,
                                                                     KestrinTheme.isDark ? 0.8 : 0.7)
                                          : KestrinTheme.adaptive.textMuted

    readonly property real padH: KestrinTheme.spacing.m
    readonly property real padV: KestrinTheme.spacing.s
    // Room for the avatar and its gap, on the left of others' messages.
    readonly property real avatarRoom: mine ? 0 : avatarSize + KestrinTheme.spacing.s
    readonly property real avatarSize: 30
    readonly property real textRoom: Math.max(0, maxWidth - avatarRoom - 2 * padH)
    readonly property real dayHeight: dayLine.item ? dayLine.item.height + KestrinTheme.spacing.s : 0
    // Others' messages: the sender's name above the text.
    readonly property real nameHeight: sender.item ? sender.item.height + 2 : 0
    readonly property real footWidth: timeLabel.width + (tick.item ? KestrinTheme.spacing.xs + tick.item.width : 0)
    readonly property real contentWidth: Math.max(bodyText.width, footWidth, sender.item ? sender.item.width : 0)

    implicitHeight: dayHeight + fill.height

    Loader {
        id: dayLine
        active: bubble.dayLabel !== ""
        x: bubble.sideMargin
        width: bubble.width - 2 * bubble.sideMargin
        sourceComponent: Item {
            objectName: "dayDivider"
            width: dayLine.width
            height: KestrinTheme.spacing.s + dayText.height
            Rectangle {
                y: dayText.y + dayText.height / 2
                width: Math.max(0, dayText.x - KestrinTheme.spacing.m)
                height: 1
                color: KestrinTheme.adaptive.outlineVariant
            }
            Text {
                id: dayText
                y: KestrinTheme.spacing.s
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: bubble.dayLabel
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.adaptive.textMuted
            }
            Rectangle {
                x: dayText.x + dayText.width + KestrinTheme.spacing.m
                y: dayText.y + dayText.height / 2
                width: Math.max(0, parent.width - x)
                height: 1
                color: KestrinTheme.adaptive.outlineVariant
            }
        }
    }

    // Others': the person avatar at the bottom left.
    Loader {
        active: !bubble.mine
        x: bubble.sideMargin
        y: fill.y + fill.height - bubble.avatarSize
        sourceComponent: Rectangle {
            width: bubble.avatarSize
            height: bubble.avatarSize
            radius: width / 2
            color: KestrinTheme.adaptive.surfaceVariant
            Text {
                anchors.centerIn: parent
                text: "person"
                font.family: "Material Icons"
                font.pixelSize: KestrinTheme.icon.size * 0.75
                color: KestrinTheme.adaptive.textMuted
            }
        }
    }

    Rectangle {
        id: fill
        y: bubble.dayHeight
        x: bubble.mine ? bubble.width - bubble.sideMargin - width : bubble.sideMargin + bubble.avatarRoom
        width: bubble.contentWidth + 2 * bubble.padH
        height: bubble.nameHeight + bodyText.height + 2 + timeLabel.height + 2 * bubble.padV + KestrinTheme.spacing.xs
        radius: bubble.cornerRadius
        color: bubble.fillColour
        border.width: bubble.mine ? 0 : 1
        border.color: KestrinTheme.adaptive.outlineVariant
    }
    // The corner by the sender stays almost square.
    Rectangle {
        x: bubble.mine ? fill.x + fill.width - width : fill.x
        y: fill.y + fill.height - height
        width: bubble.cornerRadius
        height: bubble.cornerRadius
        radius: bubble.tailRadius
        color: bubble.fillColour
        border.width: fill.border.width
        border.color: fill.border.color
    }
    // Others': covers the inner edges of the square corner's border.
    Loader {
        active: !bubble.mine
        x: fill.x + 1
        y: fill.y + fill.height - bubble.cornerRadius
        sourceComponent: Rectangle {
            width: bubble.cornerRadius - 1
            height: bubble.cornerRadius - 1
            color: bubble.fillColour
        }
    }

    // Others': the sender's name above the text.
    Loader {
        id: sender
        active: !bubble.mine
        x: fill.x + bubble.padH
        y: fill.y + bubble.padV
        sourceComponent: Text {
            textFormat: Text.PlainText
            text: bubble.senderName
            width: Math.min(implicitWidth, bubble.textRoom)
            elide: Text.ElideRight
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.fontSize.small
            font.weight: Font.Bold
            color: KestrinTheme.adaptive.textSecondary
        }
    }
    Text {
        id: bodyText
        objectName: "bubbleText"
        x: fill.x + bubble.padH
        y: fill.y + bubble.padV + bubble.nameHeight
        width: Math.min(implicitWidth, bubble.textRoom)
        text: bubble.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.4
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.bodyMedium.size
        color: bubble.ink
    }
    Text {
        id: timeLabel
        x: fill.x + fill.width - bubble.padH - bubble.footWidth
        y: bodyText.y + bodyText.height + 2
        textFormat: Text.PlainText
        text: bubble.timeText
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.labelSmall.size
        color: bubble.footInk
    }
    // Mine: read or not.
    Loader {
        id: tick
        active: bubble.mine
        x: timeLabel.x + timeLabel.width + KestrinTheme.spacing.xs
        y: timeLabel.y + (timeLabel.height - height) / 2
        sourceComponent: Text {
            objectName: "readTick"
            text: bubble.read ? "done_all" : "done"
            font.family: "Material Icons"
            font.pixelSize: KestrinTheme.icon.size * 0.6
            color: bubble.read ? bubble.readTickColour : bubble.footInk
        }
    }
}
