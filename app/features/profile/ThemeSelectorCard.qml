import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Profile

// The app's theme: light, system or dark; a tap switches the whole app at once.
KestrinInfoCard {
    id: card
    objectName: "themeSelectorCard"

    property ProfileViewModel vm

    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        KestrinIcon { name: "palette"; color: KestrinTheme.chip.accent }
        Label {
            Layout.fillWidth: true
            text: qsTr("App Theme")
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        ProfileOptionTile {
            objectName: "themeLight"
            iconName: "light_mode"
            label: qsTr("Light")
            selected: (card.vm?.themeOption ?? "") === "light"
            onClicked: card.vm?.selectTheme("light")
        }
        ProfileOptionTile {
            objectName: "themeSystem"
            iconName: "phone_iphone"
            label: qsTr("System")
            selected: (card.vm?.themeOption ?? "") === "system"
            onClicked: card.vm?.selectTheme("system")
        }
        ProfileOptionTile {
            objectName: "themeDark"
            iconName: "dark_mode"
            label: qsTr("Dark")
            selected: (card.vm?.themeOption ?? "") === "dark"
            onClicked: card.vm?.selectTheme("dark")
        }
    }
}
