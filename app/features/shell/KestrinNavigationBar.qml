import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The navigation bar of narrow windows: 72 points high, every label shown.
Rectangle {
    id: bar
    objectName: "navigationBar"

    // The destinations: a list model with the roles label, iconName and selectedIconName.
    property var destinations
    property int selectedIndex: 0
    signal selected(int index)
    // The pointer came onto a destination (`on`) or left it; the keys reached
    // one. Either way it may well be chosen next.
    signal pointerOn(int index, bool on)
    signal focused(int index)

    implicitHeight: 72
    color: KestrinTheme.navigationBar.background

    Rectangle {
        width: parent.width
        height: 1
        color: KestrinTheme.adaptive.outlineVariant
    }

    // Each destination an equal share of the width, its pill and label
    // within it: a narrow window with many destinations elides long labels
    // rather than pushing the last ones out of the window.
    Row {
        anchors.fill: parent
        Repeater {
            id: entries
            model: bar.destinations
            delegate: ItemDelegate {
                id: entry
                required property string label
                required property string iconName
                required property string selectedIconName
                required property int index
                readonly property bool current: index === bar.selectedIndex
                objectName: "barDestination" + index
                width: entries.count > 0 ? bar.width / entries.count : 0
                height: bar.height
                leftPadding: 2
                rightPadding: 2
                onClicked: bar.selected(index)
                HoverHandler {
                    onHoveredChanged: bar.pointerOn(entry.index, hovered)
                }
                onActiveFocusChanged: if (activeFocus) bar.focused(index)
                background: Item {}
                contentItem: ColumnLayout {
                    spacing: 4
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: Math.min(56, entry.availableWidth)
                        implicitHeight: 30
                        radius: height / 2
                        color: entry.current ? KestrinTheme.navigationBar.indicator : "transparent"
                        KestrinIcon {
                            anchors.centerIn: parent
                            name: entry.current ? entry.selectedIconName : entry.iconName
                            size: 22
                            color: entry.current ? KestrinTheme.navigationBar.selectedIcon : KestrinTheme.navigationBar.icon
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: entry.availableWidth
                        text: entry.label
                        font: entry.current ? KestrinTheme.navigationBar.selectedLabel.font : KestrinTheme.navigationBar.label.font
                        color: entry.current ? KestrinTheme.navigationBar.selectedLabel.color : KestrinTheme.navigationBar.label.color
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
