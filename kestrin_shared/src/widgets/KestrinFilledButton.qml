import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The filled button of the theme: sage green, fully rounded, bold label, with
// an optional leading icon (a Material icon name).
Button {
    id: control

    property string iconName
    readonly property ThemeButton style: KestrinTheme.filledButton

    implicitHeight: Math.max(style.minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 24
    rightPadding: 24
    topPadding: 12
    bottomPadding: 12
    // Sentence case as written: the controls style would draw capitals.
    font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: style.label.size, weight: style.label.weight,
                    capitalization: Font.MixedCase })

    contentItem: RowLayout {
        spacing: 8
        KestrinIcon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 18
            color: control.style.foreground
        }
        Label {
            textFormat: Text.PlainText
            text: control.text
            font: control.font
            color: control.style.foreground
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.style.minimumHeight
        radius: Math.min(control.style.radius, height / 2)
        color: control.down ? Qt.darker(control.style.background, 1.08)
                            : control.hovered ? Qt.lighter(control.style.background, 1.04)
                                              : control.style.background
        opacity: control.enabled ? 1 : 0.5
    }
}
