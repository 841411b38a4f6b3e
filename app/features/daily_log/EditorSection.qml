import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One titled section of the child log editor: a card with its heading and
// its controls below.
Rectangle {
    id: section

    property string title
    default property alias content: body.data

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.m * 2
    radius: KestrinTheme.radius.card
    color: KestrinTheme.adaptive.surface
    border.width: 1
    border.color: KestrinTheme.adaptive.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.m
        spacing: KestrinTheme.spacing.s
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: section.title !== ""
            text: section.title
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
        }
    }
}
