import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The text button of the theme: a bold label in sentence case (never the
// style's capitals) on no background, tinted while hovered or pressed, with an
// optional leading icon (a Material icon name). `tint` colours the label and
// icon (the theme's text-button green unless given, e.g. red for a
// destructive action).
Button {
    id: control

    property string iconName
    property color iconTint: tint
    property color tint: KestrinTheme.textButton.foreground
    readonly property ThemeButton style: KestrinTheme.textButton

    flat: true
    leftPadding: style.paddingHorizontal
    rightPadding: style.paddingHorizontal
    topPadding: style.paddingVertical
    bottomPadding: style.paddingVertical
    font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: style.label.size,
                    weight: style.label.weight, capitalization: Font.MixedCase })
    Accessible.name: text

    contentItem: Item {
        // The label's and icon's natural sizes, never the width a layout
        // gave the button (that would shrink it for good once squeezed).
        implicitWidth: (control.iconName !== "" ? 18 + row.spacing : 0) + label.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: KestrinTheme.spacing.s
            KestrinIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: 18
                color: control.enabled ? control.iconTint : label.color
            }
            Label {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.parent.width - (control.iconName !== "" ? 18 + row.spacing : 0))
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.enabled ? control.tint : KestrinTheme.adaptive.textMuted
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 40
        radius: Math.min(control.style.radius, height / 2)
        color: control.down ? KestrinTheme.withOpacity(control.tint, 0.16)
                            : control.hovered ? KestrinTheme.withOpacity(control.tint, 0.08) : "transparent"
    }
}
