import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    background: Rectangle { color: KestrinTheme.page }

    RouterView {
        objectName: "rootRouterView"
        anchors.fill: parent
        pageStack: KestrinStaffApp.router ? KestrinStaffApp.router.stack : null
    }

    // The updater's dialog is made the first time it has something to say
    // and kept from then on (so that it closes with its transition).
    Loader {
        id: updateDialog
        active: false
        sourceComponent: Component { UpdateDialog {} }
        function follow() { if (UpdateNotice.open) active = true }
        Connections {
            target: UpdateNotice
            function onChanged() { updateDialog.follow() }
        }
        Component.onCompleted: follow()
    }
}
