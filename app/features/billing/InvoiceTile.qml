import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One invoice of the list: the status icon, the child and the amount, the fee
// and the status, the family and the due date.
ItemDelegate {
    id: root
    property string childName
    property string amountText
    property color amountColour
    property bool amountAccented: false
    property string feeName
    property string statusLabel
    property color statusAccent
    property color statusBackground
    property string iconName
    property string dueLine

    padding: KestrinTheme.spacing.m
    topInset: 0
    bottomInset: 0
    Accessible.name: root.childName + " " + root.amountText

    background: Rectangle {
        radius: KestrinTheme.radius.card
        color: root.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.statusAccent, 0.06))
                            : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.m
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: KestrinTheme.radius.field
            color: KestrinTheme.isDark ? KestrinTheme.withOpacity(root.statusAccent, 0.18) : root.statusBackground
            KestrinIcon { anchors.centerIn: parent; name: root.iconName; color: root.statusAccent }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs
            RowLayout {
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.childName
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "invoiceAmount"
                    text: root.amountText
                    font: KestrinTheme.text.titleSmall.font
                    color: root.amountAccented ? root.amountColour : KestrinTheme.adaptive.textPrimary
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.feeName
                    elide: Text.ElideRight
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                KestrinChip {
                    objectName: "statusBadge"
                    kind: KestrinChips.Status
                    text: root.statusLabel
                    accent: root.statusAccent
                    pillColor: KestrinTheme.isDark ? null : root.statusBackground
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.dueLine
                elide: Text.ElideRight
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textMuted
            }
        }
    }
}
