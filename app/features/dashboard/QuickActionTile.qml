import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One quick action: a white icon on a square with a diagonal gradient of two
// colours, a title and a one-line subtitle; the whole tile takes the tap.
ItemDelegate {
    id: root

    property string glyph
    property string heading
    property string detail
    property color fromColor: KestrinTheme.scheme.primary
    property color toColor: KestrinTheme.scheme.primary

    padding: KestrinTheme.spacing.m
    topInset: 0
    bottomInset: 0
    Accessible.name: root.heading

    background: Rectangle {
        radius: KestrinTheme.radius.card * 0.75
        color: root.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.fromColor, 0.08))
                            : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
    }

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.xs
        Canvas {
            id: square
            objectName: "actionSquare"
            implicitWidth: 40
            implicitHeight: 40
            property real cornerRadius: KestrinTheme.radius.chip * 0.5
            property color from: root.fromColor
            property color to: root.toColor
            onFromChanged: requestPaint()
            onToChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const fill = ctx.createLinearGradient(0, 0, width, height)
                fill.addColorStop(0, from)
                fill.addColorStop(1, to)
                ctx.fillStyle = fill
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, cornerRadius, cornerRadius)
                ctx.fill()
            }
            KestrinIcon {
                anchors.centerIn: parent
                name: root.glyph
                size: 22
                color: KestrinTheme.pieces.onAccent
            }
        }
        Item { Layout.fillHeight: true }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.heading
            elide: Text.ElideRight
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.detail
            maximumLineCount: 1
            elide: Text.ElideRight
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }
}
