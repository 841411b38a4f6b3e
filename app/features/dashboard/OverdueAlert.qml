import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The red banner of what is overdue: the amount, how many accounts, and an
// arrow; the whole banner takes the tap.
ItemDelegate {
    id: root
    objectName: "overdueAlert"

    property string title
    property string detail
    property color accent: KestrinTheme.pieces.destructive

    padding: KestrinTheme.spacing.l
    topInset: 0
    bottomInset: 0
    Accessible.name: root.title + " " + root.detail

    background: Rectangle {
        radius: KestrinTheme.radius.card * 0.75
        color: Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.accent, root.hovered ? 0.22 : 0.16))
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.withOpacity(root.accent, 0.6)
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: KestrinTheme.radius.chip * 0.5
            color: KestrinTheme.withOpacity(root.accent, 0.25)
            KestrinIcon {
                anchors.centerIn: parent
                name: "payments"
                size: 22
                color: root.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs / 2
            Label {
                textFormat: Text.PlainText
                objectName: "overdueTitle"
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "overdueDetail"
                Layout.fillWidth: true
                text: root.detail
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        KestrinIcon {
            name: LayoutMirroring.enabled ? "arrow_back" : "arrow_forward"
            color: root.accent
        }
    }
}
