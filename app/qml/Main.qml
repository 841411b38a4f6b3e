import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrin.Shared
import Kestrin.App

// The root view: the theme in force, the language, and the first route.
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

    // Routes arrive with the router; until then the first one is the splash.
    SplashPlaceholder {
        anchors.fill: parent
        visible: KestrinStaffApp.initialRoute === "/splash"
    }

    UpdateDialog {}
}
