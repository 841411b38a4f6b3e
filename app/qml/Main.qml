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
    }

    // Pages pushed over the shell (a class's daily log, a child's profile…)
    // show the sync banner the shell shows above its branches.
    SyncBannerViewModel { id: banner }

    // The arrow the dims of modal popups show is read from the cursor
    // theme a while after the window has shown its first frames, so that
    // the first popup does not read it in the frame after its tap.
    Timer {
        id: pointerWarmUp
        property bool done: false
        interval: 1000
        onTriggered: KestrinPointerShapes.prepare(root.Window.window)
    }
    Connections {
        target: root.Window.window
        enabled: !pointerWarmUp.running && !pointerWarmUp.done
        function onFrameSwapped() {
            pointerWarmUp.done = true;
            pointerWarmUp.start();
        }
    }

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
