import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The extended floating action button: an icon and a label on a fully
// rounded pill in the theme's button colours (or `accent` and `contentColor`,
// as in "white on green"). KestrinScaffold places it at the bottom right.
//
//   KestrinScaffold { fab: KestrinExtendedFab { iconName: "add"; text: qsTr("Report Incident")
//                                               onClicked: vm.report() } }
Button {
    id: root

    property string iconName: "add"
    property color accent: KestrinTheme.fab.background
    property color contentColor: KestrinTheme.fab.foreground

    implicitHeight: 48
    topInset: 0
    bottomInset: 0
    leftPadding: KestrinTheme.fab.extendedPaddingHorizontal
    rightPadding: KestrinTheme.fab.extendedPaddingHorizontal
    font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: KestrinTheme.fab.extendedLabel.size, weight: KestrinTheme.fab.extendedLabel.weight,
                    capitalization: Font.MixedCase })
    Accessible.name: text

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.s
        KestrinIcon {
            visible: root.iconName !== ""
            name: root.iconName
            size: 22
            color: root.contentColor
        }
        Label {
            textFormat: Text.PlainText
            text: root.text
            font: root.font
            color: root.contentColor
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        radius: Math.min(KestrinTheme.fab.radius, height / 2)
        color: root.down ? Qt.darker(root.accent, 1.1)
                         : root.hovered ? Qt.lighter(root.accent, 1.05) : root.accent
        opacity: root.enabled ? 1 : 0.5
        border.width: root.visualFocus ? 2 : 0
        border.color: root.contentColor
    }
}
