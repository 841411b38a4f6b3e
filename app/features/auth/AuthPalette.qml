import QtQuick

// The colours of the sign-in screens in the light and the dark look.
QtObject {
    property bool dark: false

    readonly property color textPrimary: dark ? "#EDEDED" : "#2D3A2E"
    readonly property color textSecondary: dark ? "#B5B5B5" : "#6B7C6D"
    readonly property color textMuted: dark ? "#7A7A7A" : "#9EAB9F"
    readonly property color background: dark ? "#1A1A1A" : "#FAF8F4"
    readonly property color card: dark ? "#2A2A2A" : "#FFFFFF"
    readonly property color field: dark ? "#333333" : "#F2EFE9"
    readonly property color outline: dark ? "#3A3A3A" : "#D4CFC8"
    readonly property color primary: dark ? "#C5DCC0" : "#9DC49C"
    readonly property color textOnPrimary: "#1A3A1A"
    readonly property color filledButton: "#9DC49C"
    readonly property color error: dark ? "#FFB4AB" : "#E79A9A"
    readonly property color errorText: dark ? "#FFB4AB" : "#B3261E"
    readonly property color errorTint: dark ? "#2E1F1F" : "#FFEBEB"
    readonly property color primaryTint: dark ? "#1F2E1F" : "#E8F5E8"
    readonly property string font: "Quicksand"
}
