import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One row of a profile card: the icon in a small tinted square, a small label
// above the value, and an optional button at the end. With `tappable`, the
// whole row is a button with a chevron (title and subtitle in place of label
// and value).
ItemDelegate {
    id: root

    property string iconName
    property string label
    property string value
    property bool muted: false
    property bool tappable: false
    property string trailingIcon
    property bool trailingEnabled: true
    property string trailingName
    signal trailingClicked()

    readonly property real leadingWidth: iconBox.width + KestrinTheme.spacing.l

    Layout.fillWidth: true
    hoverEnabled: tappable
    enabled: true
    padding: 0
    leftPadding: KestrinTheme.spacing.l
    rightPadding: KestrinTheme.spacing.s
    topPadding: KestrinTheme.spacing.m
    bottomPadding: KestrinTheme.spacing.m
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    background: Rectangle {
        color: root.tappable && (root.down || root.hovered) ? KestrinTheme.adaptive.surfaceVariant : "transparent"
        radius: KestrinTheme.card.radius
    }
    Accessible.name: label

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.l

        Rectangle {
            id: iconBox
            Layout.preferredWidth: KestrinTheme.icon.size * 1.6
            Layout.preferredHeight: KestrinTheme.icon.size * 1.6
            Layout.alignment: Qt.AlignVCenter
            radius: KestrinTheme.radius.chip
            color: KestrinTheme.adaptive.primaryTint
            KestrinIcon {
                anchors.centerIn: parent
                name: root.iconName
                size: 20
                color: KestrinTheme.chip.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: KestrinTheme.spacing.xs
            Label {
                textFormat: Text.PlainText
                objectName: "fieldRowLabel"
                Layout.fillWidth: true
                text: root.label
                font: root.tappable ? KestrinTheme.text.titleSmall.font : KestrinTheme.text.labelSmall.font
                color: root.tappable ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                elide: Text.ElideRight
            }
            Label {
                textFormat: Text.PlainText
                objectName: "fieldRowValue"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.value
                font: root.tappable ? KestrinTheme.text.bodySmall.font : KestrinTheme.text.bodyLarge.font
                color: root.muted || root.tappable ? KestrinTheme.adaptive.textMuted : KestrinTheme.adaptive.textPrimary
                wrapMode: Text.Wrap
            }
        }
        ToolButton {
            objectName: root.trailingName
            visible: root.trailingIcon !== "" && !root.tappable
            enabled: root.trailingEnabled
            Layout.alignment: Qt.AlignVCenter
            contentItem: KestrinIcon {
                name: root.trailingIcon
                color: parent.enabled ? KestrinTheme.chip.accent : KestrinTheme.adaptive.textMuted
            }
            onClicked: root.trailingClicked()
        }
        KestrinIcon {
            visible: root.tappable
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: KestrinTheme.spacing.s
            name: "chevron_right"
            color: KestrinTheme.adaptive.textMuted
        }
    }
}
