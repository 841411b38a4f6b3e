import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A tile of a mood or meal picker: an emoji above its label, tinted in its
// accent when selected.
AbstractButton {
    id: tile

    property string emoji
    property string label
    property bool selected: false
    property color accent: KestrinTheme.scheme.primary

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.s * 2
    implicitWidth: column.implicitWidth + KestrinTheme.spacing.s * 2
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: KestrinTheme.radius.chip
        color: tile.selected ? KestrinTheme.withOpacity(tile.accent, 0.2) : KestrinTheme.adaptive.surfaceVariant
        border.width: tile.selected ? 2 : 0
        border.color: tile.accent
    }
    contentItem: Item {
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: parent.width
            spacing: 2
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: tile.emoji
                font.pixelSize: KestrinTheme.text.headlineSmall.size
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: tile.label
                font: KestrinTheme.text.labelSmall.font
                color: tile.selected ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
            }
        }
    }
}
