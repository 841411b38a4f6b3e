import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The outlined button of the theme: a bold label in sentence case (never the
// style's capitals) inside a rounded outline, with an optional leading icon
// (a Material icon name). `tint` colours the label and icon, `side` the
// outline (both the theme's unless given, e.g. red for a destructive action).
Button {
    id: control

    property string iconName
    property color iconTint: tint
    property color tint: KestrinTheme.outlinedButton.foreground
    property color side: KestrinTheme.outlinedButton.sideColor
    property color fill: "transparent"
    readonly property ThemeButton style: KestrinTheme.outlinedButton

    implicitHeight: Math.max(style.minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: style.paddingHorizontal
    rightPadding: style.paddingHorizontal
    topPadding: style.paddingVertical
    bottomPadding: style.paddingVertical
    font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: style.label.size,
                    weight: style.label.weight, capitalization: Font.MixedCase })
    Accessible.name: text

    contentItem: Item {
        implicitWidth: row.implicitWidth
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
                color: control.tint
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.style.minimumHeight
        radius: Math.min(control.style.radius, height / 2)
        color: control.down ? KestrinTheme.withOpacity(control.tint, 0.12)
                            : control.hovered ? KestrinTheme.withOpacity(control.tint, 0.06) : control.fill
        border.width: control.style.sideWidth
        border.color: control.side
        opacity: control.enabled ? 1 : 0.5
    }
}
