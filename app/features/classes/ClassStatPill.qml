import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A pill of the class header: an icon and a short text on the header's tint.
Rectangle {
    id: pill

    property string iconName
    property string text
    property color ink

    implicitWidth: pillRow.implicitWidth + 2 * KestrinTheme.spacing.m
    implicitHeight: pillRow.implicitHeight + KestrinTheme.spacing.xs * 2
    radius: height / 2

    RowLayout {
        id: pillRow
        anchors.centerIn: parent
        spacing: KestrinTheme.spacing.xs
        KestrinIcon { name: pill.iconName; size: KestrinTheme.icon.size * 0.7; color: pill.ink }
        Label {
            textFormat: Text.PlainText
            text: pill.text
            font: KestrinTheme.text.labelMedium.font
            color: pill.ink
        }
    }
}
