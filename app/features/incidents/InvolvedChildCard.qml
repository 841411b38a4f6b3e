import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A further child of the incident: its name, a remove button and the
// message that only this child's parents will see.
Rectangle {
    id: root

    property string name
    property string letter
    property string heading
    property string hint
    property string message

    signal removeClicked()
    signal messageEdited(string text)

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.m
    radius: KestrinTheme.radius.card
    color: KestrinTheme.adaptive.surfaceVariant
    border.width: KestrinTheme.chip.borderWidth
    border.color: KestrinTheme.adaptive.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.m
        spacing: KestrinTheme.spacing.s

        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.m
            KestrinAvatar {
                initials: root.letter
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.name
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    text: qsTr("Involved")
                    font: KestrinTheme.text.labelSmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            ToolButton {
                objectName: "removeInvolved"
                Accessible.name: qsTr("Remove")
                contentItem: KestrinIcon { name: "close" }
                onClicked: root.removeClicked()
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.heading
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.labelLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("This is the ONLY message their parent will see about this incident. Don’t mention other children’s names.")
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinTextArea {
            Layout.fillWidth: true
            minLines: 3
            maxLines: 3
            placeholderText: root.hint
            text: root.message
            onTextEdited: root.messageEdited(text)
        }
    }
}
