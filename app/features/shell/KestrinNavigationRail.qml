import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The navigation rail of wide windows: the mascot (and, extended, the
// product name) above the destinations; labels beside the icons when
// extended, under them otherwise.
Rectangle {
    id: rail
    objectName: "navigationRail"

    // The destinations: a list model with the roles label, iconName and selectedIconName.
    property var destinations
    property int selectedIndex: 0
    property bool extended: false
    signal selected(int index)

    implicitWidth: extended ? 200 : 72
    color: KestrinTheme.adaptive.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: KestrinTheme.adaptive.outlineVariant
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 4

        RowLayout {
            Layout.alignment: rail.extended ? Qt.AlignLeft : Qt.AlignHCenter
            Layout.leftMargin: rail.extended ? 20 : 0
            Layout.bottomMargin: 16
            spacing: 10
            Image {
                source: "qrc:/Kestrin/App/assets/images/mascot.png"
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

        Repeater {
            model: rail.destinations
            delegate: ItemDelegate {
                id: entry
                required property string label
                required property string iconName
                required property string selectedIconName
                required property int index
                readonly property bool current: index === rail.selectedIndex
                objectName: "railDestination" + index
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                implicitHeight: rail.extended ? 48 : 64
                onClicked: rail.selected(index)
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
                            Layout.alignment: Qt.AlignHCenter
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
        Item { Layout.fillHeight: true }
    }
}
