import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The navigation rail of wide windows: the mascot (and, extended, the
// product name) above the destinations; labels beside the icons when
// extended, under them otherwise. In a short window the destinations grow
// compact and then scroll, so that every one stays reachable.
Rectangle {
    id: rail
    objectName: "navigationRail"

    // The destinations: a list model with the roles label, iconName and selectedIconName.
    property var destinations
    property int selectedIndex: 0
    property bool extended: false
    signal selected(int index)
    // The pointer came onto a destination (`on`) or left it; the keys reached
    // one. Either way it may well be chosen next.
    signal pointerOn(int index, bool on)
    signal focused(int index)

    implicitWidth: extended ? 200 : 72
    color: KestrinTheme.adaptive.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: KestrinTheme.adaptive.outlineVariant
    }

    RowLayout {
        id: brand
        x: rail.extended ? 20 : (rail.width - implicitWidth) / 2
        y: 16
        spacing: 10
        Image {
            source: "image://asset/images/mascot.png"
            sourceSize: Qt.size(36, 36)
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
        }
        Label {
            objectName: "railProductName"
            visible: rail.extended
            text: qsTr("Kestrin")
            font: KestrinTheme.navigationRail.productName.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    // The destinations: at their full height while they all fit, more
    // compact when the window is short, and scrolling when even that is too
    // tall; the selected one is always scrolled into view.
    ListView {
        id: list
        objectName: "railDestinations"
        anchors.top: brand.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        clip: true
        spacing: 4
        model: rail.destinations
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar {
            objectName: "railScrollBar"
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        readonly property real fullHeight: rail.extended ? 48 : 64
        readonly property real compactHeight: rail.extended ? 40 : 48
        readonly property real destinationHeight: count > 0
            ? Math.max(compactHeight, Math.min(fullHeight, Math.floor((height - spacing * (count - 1)) / count)))
            : fullHeight

        function keepSelectedVisible() {
            if (rail.selectedIndex >= 0 && rail.selectedIndex < count) {
                forceLayout()
                positionViewAtIndex(rail.selectedIndex, ListView.Contain)
            }
        }
        onHeightChanged: Qt.callLater(keepSelectedVisible)
        onCountChanged: Qt.callLater(keepSelectedVisible)
        Connections {
            target: rail
            function onSelectedIndexChanged() { Qt.callLater(list.keepSelectedVisible) }
            function onExtendedChanged() { Qt.callLater(list.keepSelectedVisible) }
        }

        delegate: ItemDelegate {
            id: entry
            required property string label
            required property string iconName
            required property string selectedIconName
            required property int index
            readonly property bool current: index === rail.selectedIndex
            objectName: "railDestination" + index
            x: 8
            width: ListView.view.width - 16
            height: list.destinationHeight
            topPadding: 0
            bottomPadding: 0
            onClicked: rail.selected(index)
            HoverHandler {
                onHoveredChanged: rail.pointerOn(entry.index, hovered)
            }
            onActiveFocusChanged: if (activeFocus) rail.focused(index)
            background: Rectangle {
                radius: KestrinTheme.radius.navigationIndicator
                color: entry.current ? KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.18)
                                     : (entry.hovered ? KestrinTheme.adaptive.surfaceVariant : "transparent")
            }
            contentItem: Item {
                GridLayout {
                    anchors.centerIn: rail.extended ? undefined : parent
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: rail.extended ? parent.left : undefined
                    anchors.leftMargin: 12
                    columns: rail.extended ? 2 : 1
                    columnSpacing: 14
                    rowSpacing: 2
                    KestrinIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: entry.current ? entry.selectedIconName : entry.iconName
                        size: 22
                        color: entry.current ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: entry.width - (rail.extended ? 60 : 8)
                        elide: Text.ElideRight
                        text: entry.label
                        font: rail.extended
                              ? (entry.current ? KestrinTheme.navigationRail.extendedSelectedLabel.font
                                               : KestrinTheme.navigationRail.extendedLabel.font)
                              : (entry.current ? KestrinTheme.navigationRail.selectedLabel.font
                                               : KestrinTheme.navigationRail.label.font)
                        color: entry.current ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                    }
                }
            }
        }
    }
}
