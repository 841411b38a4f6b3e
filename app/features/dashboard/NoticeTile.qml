import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One of the newest notices: an icon square (an urgent one red with a thin red
// border round the tile, any other a yellow megaphone), the title on one line,
// when it was made, and a chevron. It takes no tap.
Rectangle {
    id: root

    property string heading
    property string when
    property bool isUrgent: false
    property color urgentColor: KestrinTheme.pieces.destructive
    property color noticeColor: KestrinTheme.scheme.secondary
    readonly property color tone: isUrgent ? urgentColor : noticeColor

    implicitHeight: row.implicitHeight + KestrinTheme.spacing.m * 2
    radius: KestrinTheme.radius.card * 0.75
    color: KestrinTheme.card.color
    border.width: root.isUrgent ? KestrinTheme.divider.thickness * 1.5 : KestrinTheme.divider.thickness
    border.color: root.isUrgent ? root.urgentColor : KestrinTheme.adaptive.outlineVariant

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.m
        spacing: KestrinTheme.spacing.m
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: KestrinTheme.radius.chip * 0.5
            color: KestrinTheme.withOpacity(root.tone, 0.18)
            KestrinIcon {
                anchors.centerIn: parent
                name: root.isUrgent ? "priority_high" : "campaign"
                size: 22
                color: root.tone
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs / 2
            Label {
                textFormat: Text.PlainText
                objectName: "noticeTitle"
                Layout.fillWidth: true
                text: root.heading
                maximumLineCount: 1
                elide: Text.ElideRight
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.when
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        KestrinIcon {
            name: LayoutMirroring.enabled ? "chevron_left" : "chevron_right"
            color: KestrinTheme.adaptive.textMuted
        }
    }
}
