import QtQuick
import Kestrin.Shared
import Kestrin.Features.Messages

// One row of a conversation: above the first message of a day its label
// between two lines, then the message: mine on the right in green with a
// read tick, others' on the left after a person avatar, with the sender's
// name above the text.
//
// A long conversation scrolls through hundreds of these, so a row is cheap
// to make and to draw: plain texts placed by hand (no layouts); the bubble
// and the avatar each one shape drawn on the page's colour (no blending
// behind the texts, which then draw together with those of the other rows);
// and of the pieces only some rows show, one loader for the day's label and
// one for the pieces of the kind of message (the read tick of mine; the
// avatar and the name of others').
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
    // The opaque colour the rows are drawn on.
    property color backdrop: KestrinTheme.page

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
    // Others': the sender's name above the text.
    readonly property real nameHeight: !mine && kindParts.item ? kindParts.item.nameHeight + 2 : 0
    readonly property real footWidth: timeLabel.width + (mine && kindParts.item ? KestrinTheme.spacing.xs + kindParts.item.width : 0)
    readonly property real contentWidth: Math.max(bodyText.width, footWidth, !mine && kindParts.item ? kindParts.item.nameWidth : 0)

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

    // The bubble; the corner by the sender stays almost square.
    BubbleShape {
        id: fill
        y: bubble.dayHeight
        x: bubble.mine ? bubble.width - bubble.sideMargin - width : bubble.sideMargin + bubble.avatarRoom
        width: bubble.contentWidth + 2 * bubble.padH
        height: bubble.nameHeight + bodyText.height + 2 + timeLabel.height + 2 * bubble.padV + KestrinTheme.spacing.xs
        radius: bubble.cornerRadius
        tailRadius: bubble.tailRadius
        tailRight: bubble.mine
        color: bubble.fillColour
        borderWidth: bubble.mine ? 0 : 1
        borderColor: KestrinTheme.adaptive.outlineVariant
        backdrop: bubble.backdrop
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

    // What only one kind of message has: the read tick of mine, the avatar
    // and the sender's name of others'.
    Loader {
        id: kindParts
        sourceComponent: bubble.mine ? readTick : avatarAndName
    }
    Component {
        id: readTick
        Text {
            objectName: "readTick"
            x: timeLabel.x + timeLabel.width + KestrinTheme.spacing.xs
            y: timeLabel.y + (timeLabel.height - height) / 2
            text: bubble.read ? "done_all" : "done"
            font.family: KestrinTheme.iconFontFamily
            font.pixelSize: KestrinTheme.icon.size * 0.6
            color: bubble.read ? bubble.readTickColour : bubble.footInk
        }
    }
    Component {
        id: avatarAndName
        Item {
            readonly property real nameWidth: name.width
            readonly property real nameHeight: name.height
            // The person avatar at the bottom left.
            BubbleShape {
                x: bubble.sideMargin
                y: fill.y + fill.height - bubble.avatarSize
                width: bubble.avatarSize
                height: bubble.avatarSize
                radius: bubble.avatarSize / 2
                tailRadius: bubble.avatarSize / 2
                color: KestrinTheme.adaptive.surfaceVariant
                backdrop: bubble.backdrop
                Text {
                    anchors.centerIn: parent
                    text: "person"
                    font.family: KestrinTheme.iconFontFamily
                    font.pixelSize: KestrinTheme.icon.size * 0.75
                    color: KestrinTheme.adaptive.textMuted
                }
            }
            Text {
                id: name
                x: fill.x + bubble.padH
                y: fill.y + bubble.padV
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
    }
}
