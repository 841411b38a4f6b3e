import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One line of a KestrinInfoCard: an optional icon, the label, and the value
// at the end of the row (in `valueColor` when given, wrapping onto further
// lines when long).
//
// Placed by hand rather than by a RowLayout: Qt 6.4's layouts put items
// aligned on their baselines next to others wrongly once the row sits in a
// card's column, and the icons ended up beside other rows' labels. Here the
// label and the first line of the value share one baseline, and the icon is
// centred on the label.
Item {
    id: root

    property string iconName
    property string label
    property string value
    property color valueColor: KestrinTheme.adaptive.textPrimary
    property bool emphasis: false

    readonly property real spacing: KestrinTheme.spacing.m
    readonly property bool hasIcon: iconName !== ""
    // The baseline of the label and of the value's first line.
    readonly property real firstBaseline: Math.max(labelText.baselineOffset, valueText.baselineOffset)

    Layout.fillWidth: true
    implicitWidth: (hasIcon ? icon.width + spacing : 0) + labelText.implicitWidth + spacing + valueText.implicitWidth
    implicitHeight: Math.max(labelText.y + labelText.height, valueText.y + valueText.height,
                             hasIcon ? icon.y + icon.height : 0)

    KestrinIcon {
        id: icon
        objectName: "infoRowIcon"
        visible: root.hasIcon
        x: 0
        y: Math.max(0, labelText.y + (labelText.height - height) / 2)
        width: 18
        height: 18
        name: root.iconName
        size: 18
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        id: labelText
        textFormat: Text.PlainText
        objectName: "infoRowLabel"
        x: root.hasIcon ? icon.width + root.spacing : 0
        y: root.firstBaseline - baselineOffset
        text: root.label
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.bodyMedium.size
        font.weight: Font.Medium
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        id: valueText
        textFormat: Text.PlainText
        objectName: "infoRowValue"
        x: labelText.x + labelText.width + root.spacing
        y: root.firstBaseline - baselineOffset
        width: Math.max(0, root.width - x)
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        text: root.value
        font.family: KestrinTheme.fontFamily
        font.pixelSize: root.emphasis ? KestrinTheme.text.titleLarge.size : KestrinTheme.text.bodyMedium.size
        font.weight: root.emphasis ? Font.ExtraBold : Font.Bold
        color: root.valueColor
    }
}
