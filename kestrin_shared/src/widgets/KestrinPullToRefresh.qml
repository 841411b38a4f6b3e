import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrin.Shared

// Pull-to-refresh over a list: pulling the list down past its top (with the
// mouse, a finger or a touchpad; on a short list too) and letting go past
// the threshold says `refresh()`. While `refreshing` (the screen's own
// flag) a spinner stays at the top; a screen whose refresh ends at once
// simply never sets it.
//
//   KestrinPullToRefresh {
//       anchors.fill: parent
//       refreshing: vm.refreshing
//       onRefresh: vm.refresh()
//       ListView { anchors.fill: parent; model: vm.threads; … }
//   }
//
// The list is the first Flickable (ListView, GridView, Flickable) among the
// children, or `flickable` when given (a ScrollView's contentItem, say).
Item {
    id: root

    property Flickable flickable: null
    property bool refreshing: false
    // How far the list is pulled now (0 at rest).
    readonly property real pullDistance: controller.distance
    readonly property Item target: flickable !== null ? flickable : content.firstFlickable

    default property alias contentData: content.data

    signal refresh()

    implicitWidth: content.childrenRect.width
    implicitHeight: content.childrenRect.height

    Item {
        id: content
        anchors.fill: parent
        readonly property Item firstFlickable: {
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child.contentY !== undefined && child.atYBeginning !== undefined)
                    return child
            }
            return null
        }
    }

    KestrinPullController {
        id: controller
        flickable: root.target
        enabled: root.enabled
        refreshing: root.refreshing
        onRefresh: root.refresh()
    }

    // The indicator's lane: the list's own area. It comes down into the list
    // and goes back up out of it, never over what lies above the list (a
    // search field, the chips of a filter).
    Item {
        anchors.fill: parent
        z: 10
        clip: true

        // The round indicator: follows the pull, turns while it grows, and spins while refreshing.
        Rectangle {
            id: indicator
            objectName: "pullIndicator"
            readonly property real size: 40
            readonly property real rest: KestrinTheme.spacing.l
            readonly property bool shown: root.refreshing || controller.pulling
            z: 10
            width: size
            height: size
            radius: width / 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.refreshing ? Math.max(rest, Math.min(controller.distance, KestrinListRules.pullMaximum) - size)
                               : Math.min(controller.distance, KestrinListRules.pullMaximum) - size
            visible: shown || y > -size
            opacity: root.refreshing ? 1 : Math.max(0.3, controller.progress)
            color: KestrinTheme.scheme.surface
            border.width: KestrinTheme.divider.thickness
            border.color: KestrinTheme.divider.color
            Behavior on y {
                enabled: !controller.pulling
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }

            KestrinIcon {
                anchors.centerIn: parent
                visible: !root.refreshing
                name: "refresh"
                size: 22
                rotation: controller.progress * 270
                color: controller.progress >= 1 ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
            }
            BusyIndicator {
                objectName: "pullSpinner"
                anchors.centerIn: parent
                visible: root.refreshing
                running: visible
                width: 28
                height: 28
                padding: 0
                Material.accent: KestrinTheme.scheme.primary
            }
        }
    }
}
