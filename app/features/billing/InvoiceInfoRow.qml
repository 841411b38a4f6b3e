import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One line of an invoice's cards: an optional icon, the label, and the value
// at the end of the row (emphasised for the total).
Item {
    id: root
    property string iconName
    property string label
    property string value
    property color valueColor: KestrinTheme.adaptive.textPrimary
    property bool emphasis: false

    Layout.fillWidth: true
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight, icon.visible ? icon.implicitHeight : 0)

    KestrinIcon {
        id: icon
        visible: root.iconName !== ""
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        name: root.iconName
        size: KestrinTheme.icon.size * 0.75
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        id: labelText
        anchors { left: icon.visible ? icon.right : parent.left; leftMargin: icon.visible ? KestrinTheme.spacing.m : 0
                  verticalCenter: parent.verticalCenter }
        text: root.label
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        id: valueText
        anchors { left: labelText.right; leftMargin: KestrinTheme.spacing.m; right: parent.right; verticalCenter: parent.verticalCenter }
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        text: root.value
        font: root.emphasis ? KestrinTheme.text.titleLarge.font : KestrinTheme.text.titleSmall.font
        color: root.valueColor
    }
}
