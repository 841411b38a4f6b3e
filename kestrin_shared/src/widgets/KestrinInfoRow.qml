import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One line of a KestrinInfoCard: an optional icon, the label, and the value
// at the end of the row (in `valueColor` when given, wrapping onto further
// lines when long).
RowLayout {
    id: root

    property string iconName
    property string label
    property string value
    property color valueColor: KestrinTheme.adaptive.textPrimary
    property bool emphasis: false

    Layout.fillWidth: true
    spacing: KestrinTheme.spacing.m

    KestrinIcon {
        visible: root.iconName !== ""
        Layout.alignment: Qt.AlignVCenter
        name: root.iconName
        size: 18
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        objectName: "infoRowLabel"
        Layout.alignment: Qt.AlignBaseline
        text: root.label
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.bodyMedium.size
        font.weight: Font.Medium
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        objectName: "infoRowValue"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBaseline
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        text: root.value
        font.family: KestrinTheme.fontFamily
        font.pixelSize: root.emphasis ? KestrinTheme.text.titleLarge.size : KestrinTheme.text.bodyMedium.size
        font.weight: root.emphasis ? Font.ExtraBold : Font.Bold
        color: root.valueColor
    }
}
