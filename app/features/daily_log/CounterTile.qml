import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A counter: emoji, label, minus, the count and plus. Minus is disabled at 0.
Rectangle {
    id: tile

    property string emoji
    property string label
    property int count: 0
    property color accent: KestrinTheme.scheme.primary
    signal changed(int delta)

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.s * 2
    implicitWidth: column.implicitWidth + KestrinTheme.spacing.s * 2
    radius: KestrinTheme.radius.chip
    color: KestrinTheme.adaptive.surfaceVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.s
        spacing: 2
        Label {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: tile.emoji + " " + tile.label
            font: KestrinTheme.text.labelMedium.font
            color: KestrinTheme.adaptive.textSecondary
            elide: Text.ElideRight
            Layout.maximumWidth: column.width
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: KestrinTheme.spacing.s
            RoundButton {
                objectName: "minus"
                flat: true
                enabled: tile.count > 0
                opacity: enabled ? 1 : 0.35
                Accessible.name: "-"
                onClicked: tile.changed(-1)
                contentItem: KestrinIcon { name: "remove"; color: KestrinTheme.adaptive.textPrimary }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "count"
                text: tile.count
                font: KestrinTheme.text.titleLarge.font
                color: tile.count === 0 ? KestrinTheme.adaptive.textMuted : tile.accent
            }
            RoundButton {
                objectName: "plus"
                flat: true
                Accessible.name: "+"
                onClicked: tile.changed(1)
                contentItem: KestrinIcon { name: "add"; color: KestrinTheme.adaptive.textPrimary }
            }
        }
    }
}
