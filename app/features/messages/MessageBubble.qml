import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// One message: mine on the right in green with a read tick, others' on the
// left after a person avatar, with the sender's name above the text.
Item {
    id: bubble

    property string body
    property bool mine: false
    property string senderName
    property string timeText
    property bool read: false
    property color readTickColour
    // The widest a bubble may be.
    property real maxWidth: width * 0.72

    readonly property real cornerRadius: KestrinTheme.radius.banner
    readonly property real tailRadius: KestrinTheme.radius.banner / 4
    readonly property color fillColour: mine ? KestrinTheme.pieces.accentFill : KestrinTheme.adaptive.surface
    readonly property color ink: mine ? KestrinTheme.pieces.onAccentFill : KestrinTheme.adaptive.textPrimary
    // The time under one's own message, fainter than its text (in the dark
    // theme no fainter than still reads on the pale green).
    readonly property color footInk: mine ? KestrinTheme.withOpacity(KestrinTheme.pieces.onAccentFill,
                                                                     KestrinTheme.isDark ? 0.8 : 0.7)
                                          : KestrinTheme.adaptive.textMuted

    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.left: bubble.mine ? undefined : parent.left
        anchors.right: bubble.mine ? parent.right : undefined
        spacing: KestrinTheme.spacing.s
        layoutDirection: Qt.LeftToRight

        Rectangle {
            visible: !bubble.mine
            Layout.alignment: Qt.AlignBottom
            implicitWidth: 30
            implicitHeight: 30
            radius: width / 2
            color: KestrinTheme.adaptive.surfaceVariant
            KestrinIcon {
                anchors.centerIn: parent
                name: "person"
                size: 18
                color: KestrinTheme.adaptive.textMuted
            }
        }

        Item {
            id: shape
            implicitWidth: Math.min(content.implicitWidth, bubble.maxWidth - (bubble.mine ? 0 : 38))
                           + 2 * KestrinTheme.spacing.m
            implicitHeight: content.implicitHeight + 2 * KestrinTheme.spacing.s + KestrinTheme.spacing.xs

            Rectangle {
                id: fill
                anchors.fill: parent
                radius: bubble.cornerRadius
                color: bubble.fillColour
                border.width: bubble.mine ? 0 : 1
                border.color: KestrinTheme.adaptive.outlineVariant
            }
            // The corner by the sender stays almost square.
            Rectangle {
                width: bubble.cornerRadius
                height: bubble.cornerRadius
                anchors.bottom: parent.bottom
                anchors.right: bubble.mine ? parent.right : undefined
                anchors.left: bubble.mine ? undefined : parent.left
                radius: bubble.tailRadius
                color: fill.color
                border.width: fill.border.width
                border.color: fill.border.color
            }
            // Covers the inner edges of the square corner's border.
            Rectangle {
                visible: !bubble.mine
                x: 1
                y: parent.height - bubble.cornerRadius
                width: bubble.cornerRadius - 1
                height: bubble.cornerRadius - 1
                color: fill.color
            }

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.leftMargin: KestrinTheme.spacing.m
                anchors.rightMargin: KestrinTheme.spacing.m
                anchors.topMargin: KestrinTheme.spacing.s
                anchors.bottomMargin: KestrinTheme.spacing.s
                spacing: 2

                Label {
                    textFormat: Text.PlainText
                    visible: !bubble.mine
                    text: bubble.senderName
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.fontSize.small
                    font.weight: Font.Bold
                    color: KestrinTheme.adaptive.textSecondary
                }
                Label {
                    objectName: "bubbleText"
                    Layout.fillWidth: true
                    Layout.maximumWidth: bubble.maxWidth - (bubble.mine ? 0 : 38) - 2 * KestrinTheme.spacing.m
                    text: bubble.body
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    font.family: KestrinTheme.fontFamily
                    font.pixelSize: KestrinTheme.text.bodyMedium.size
                    color: bubble.ink
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        textFormat: Text.PlainText
                        text: bubble.timeText
                        font.family: KestrinTheme.fontFamily
                        font.pixelSize: KestrinTheme.text.labelSmall.size
                        color: bubble.footInk
                    }
                    KestrinIcon {
                        objectName: "readTick"
                        visible: bubble.mine
                        name: bubble.read ? "done_all" : "done"
                        size: 14
                        color: bubble.read ? bubble.readTickColour : bubble.footInk
                    }
                }
            }
        }
    }
}
