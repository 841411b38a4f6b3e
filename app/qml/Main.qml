import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Shell

// The root view: the theme in force, the language, and the router's pages.
Page {
    id: root

    anchors.fill: parent

    Material.theme: KestrinTheme.isDark ? Material.Dark : Material.Light
    Material.primary: KestrinTheme.scheme.primary
    Material.accent: KestrinTheme.scheme.primary
    Material.background: KestrinTheme.page
    Material.foreground: KestrinTheme.adaptive.textPrimary
    font: KestrinTheme.text.bodyMedium.font

    background: Rectangle {
        color: KestrinTheme.page

        // The first layer a process draws costs it a long frame (its
        // renderer and the pipelines that draw into a texture are made then):
        // a small one is drawn once, a while after the window has shown its
        // first frames, left of the window where nobody sees it, and
        // removed, so that a sheet sliding in later does not pay for it.
        Loader {
            id: layerWarmUp
            z: -1
            active: false
            property bool done: false
            property int framesLeft: 0
            x: -2 * width
            width: 24
            height: 24
            sourceComponent: Item {
                Accessible.ignored: true
                layer.enabled: true
                layer.smooth: false
                Rectangle {
                    anchors.fill: parent
                    radius: KestrinTheme.radius.chip
                    color: KestrinTheme.page
                    border.color: KestrinTheme.adaptive.textSecondary
                }
                Label {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: "Aa"
                }
            }
            onLoaded: {
                layerWarmUp.framesLeft = 2;
                layerWarmUpEnd.start();
                root.Window.window.update();
            }
            function finish() {
                layerWarmUp.done = true;
                layerWarmUp.active = false;
            }
            Connections {
                target: root.Window.window
                enabled: !layerWarmUp.done
                function onFrameSwapped() {
                    if (!layerWarmUp.active) {
                        if (!layerWarmUpSoon.running)
                            layerWarmUpSoon.start();
                        return;
                    }
                    // The layer is drawn in the frame after it came; gone after that.
                    layerWarmUp.framesLeft -= 1;
                    if (layerWarmUp.framesLeft <= 0)
                        layerWarmUp.finish();
                }
            }
            Timer {
                id: layerWarmUpSoon
                interval: 1000
                onTriggered: layerWarmUp.active = true
            }
            // A window that draws no frames meanwhile (hidden) keeps it no longer.
            Timer {
                id: layerWarmUpEnd
                interval: 1000
                onTriggered: layerWarmUp.finish()
            }
        }
    }

    // Pages pushed over the shell (a class's daily log, a child's profile…)
    // show the sync banner the shell shows above its branches.
    SyncBannerViewModel { id: banner }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SyncPendingBanner {
            objectName: "rootSyncBanner"
            Layout.fillWidth: true
            visible: banner.visible && banner.signedIn && rootView.currentItem !== null
                     && rootView.currentItem.objectName !== "mainShell"
            offline: banner.offline
            message: banner.message
            trailing: banner.trailing
            notice: banner.notice
            busy: banner.busy
            background: banner.offline ? KestrinTheme.syncBanner.offlineBackground
                                       : KestrinTheme.syncBanner.pendingBackground
            foreground: banner.offline ? KestrinTheme.syncBanner.offlineForeground
                                       : KestrinTheme.syncBanner.pendingForeground
            onTapped: banner.tap()
        }

        RouterView {
            id: rootView
            objectName: "rootRouterView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            pageStack: KestrinStaffApp.router ? KestrinStaffApp.router.stack : null
        }
    }

    // The updater's dialog is made the first time it has something to say
    // and kept from then on (so that it closes with its transition).
    Loader {
        id: updateDialog
        // Named by its file, so that the dialog and its controls are not
        // even compiled before it is needed.
        function follow() { if (UpdateNotice.open) source = Qt.resolvedUrl("UpdateDialog.qml") }
        Connections {
            target: UpdateNotice
            function onChanged() { updateDialog.follow() }
        }
        Component.onCompleted: follow()
    }
}
