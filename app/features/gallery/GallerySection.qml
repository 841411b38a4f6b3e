import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One titled group of the gallery: a label over the controls it holds.
ColumnLayout {
    id: section
    property string title
    default property alias content: holder.data

    Layout.fillWidth: true
    spacing: KestrinTheme.spacing.s

    Label {
        textFormat: Text.PlainText
        text: section.title
        font: KestrinTheme.text.titleMedium.font
        color: KestrinTheme.text.titleMedium.color
    }
    Flow {
        id: holder
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.m
    }
}
