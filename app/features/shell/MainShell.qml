import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Shell

// The signed-in frame: the sync banner on top, then the navigation (a rail
// from 900 points, extended from 1180, else a bar at the bottom) beside or
// above the shown branch, each branch with its own kept page stack.
Page {
    id: shell
    objectName: "mainShell"

    property QtObject navigationShell

    MainShellViewModel {
        id: vm
        navigationShell: shell.navigationShell
    }

    readonly property string layoutMode: vm.layoutFor(width)

    background: Rectangle { color: KestrinTheme.page }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SyncPendingBanner {
            Layout.fillWidth: true
            visible: vm.bannerVisible
            offline: vm.bannerOffline
            message: vm.bannerMessage
            trailing: vm.bannerTrailing
            notice: vm.bannerNotice
            busy: vm.bannerBusy
            background: vm.bannerOffline ? KestrinTheme.syncBanner.offlineBackground
                                         : KestrinTheme.syncBanner.pendingBackground
            foreground: vm.bannerOffline ? KestrinTheme.syncBanner.offlineForeground
                                         : KestrinTheme.syncBanner.pendingForeground
            onTapped: vm.tapBanner()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            KestrinNavigationRail {
                Layout.fillHeight: true
                visible: shell.layoutMode !== "bar"
                extended: shell.layoutMode === "extendedRail"
                destinations: vm.destinations
                selectedIndex: vm.selectedIndex
                onSelected: (index) => vm.select(index)
                onPointerOn: (index, on) => vm.pointerOn(index, on)
                onFocused: (index) => vm.prepare(index)
            }

            Item {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true

                Repeater {
                    model: shell.navigationShell ? shell.navigationShell.branchCount : 0
                    delegate: Loader {
                        id: branch
                        required property int index
                        property bool shown: shell.navigationShell && shell.navigationShell.currentIndex === index
                        property bool built: false
                        onShownChanged: if (shown) built = true
                        Component.onCompleted: if (shown) built = true
                        anchors.fill: parent
                        visible: shown
                        active: built
                        sourceComponent: RouterView {
                            pageStack: shell.navigationShell.branchStack(branch.index)
                        }
                    }
                }
            }
        }

        KestrinNavigationBar {
            Layout.fillWidth: true
            visible: shell.layoutMode === "bar"
            destinations: vm.destinations
            selectedIndex: vm.selectedIndex
            onSelected: (index) => vm.select(index)
            onPointerOn: (index, on) => vm.pointerOn(index, on)
            onFocused: (index) => vm.prepare(index)
        }
    }
}
