import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Profile

// The app's language: English, Afrikaans or the system's; a tap switches
// every open screen at once.
KestrinInfoCard {
    id: card
    objectName: "languageSelectorCard"

    property ProfileViewModel vm

    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        KestrinIcon { name: "language"; color: KestrinTheme.chip.accent }
        Label {
            Layout.fillWidth: true
            text: qsTr("Language")
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        ProfileOptionTile {
            objectName: "languageEnglish"
            symbol: (card.vm?.showsFlags ?? true) ? "\uD83C\uDDEC\uD83C\uDDE7" : "EN"
            label: qsTr("English")
            selected: (card.vm?.languageOption ?? "") === "en"
            onClicked: card.vm?.selectLanguage("en")
        }
        ProfileOptionTile {
            objectName: "languageAfrikaans"
            symbol: (card.vm?.showsFlags ?? true) ? "\uD83C\uDDFF\uD83C\uDDE6" : "AF"
            label: "Afrikaans"
            selected: (card.vm?.languageOption ?? "") === "af"
            onClicked: card.vm?.selectLanguage("af")
        }
        ProfileOptionTile {
            objectName: "languageSystem"
            symbol: "\u2699\uFE0F"
            label: qsTr("System")
            selected: (card.vm?.languageOption ?? "") === "system"
            onClicked: card.vm?.selectLanguage("system")
        }
    }
}
