import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrin.Shared

// The three-dot menu button of app bars, tiles and cards; its entries are
// KestrinMenuEntry items (a destructive one in red).
//
//   KestrinOverflowMenu {
//       KestrinMenuEntry { text: qsTr("Edit"); iconName: "edit"; onTriggered: vm.edit() }
//       KestrinMenuEntry { text: qsTr("Delete"); iconName: "delete"; destructive: true; onTriggered: vm.remove() }
//   }
ToolButton {
    id: root

    property string toolTip: qsTr("More options")
    property color iconColor: KestrinTheme.icon.color
    readonly property alias menu: menu

    default property alias entries: menu.contentData

    focusPolicy: Qt.TabFocus
    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: root.toolTip
    Accessible.name: root.toolTip
    onClicked: menu.visible ? menu.close() : menu.popup(root, root.width - menu.width, root.height)

    KestrinIcon {
        anchors.centerIn: parent
        name: "more_vert"
        color: root.iconColor
    }

    Menu {
        id: menu
        objectName: "overflowMenu"
        Material.background: KestrinTheme.scheme.surface
        Material.foreground: KestrinTheme.adaptive.textPrimary
    }
}
