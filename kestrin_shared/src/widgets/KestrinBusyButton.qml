import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrin.Shared

// The main button of a form: fully rounded and filled (or `flat`, a text
// button such as an app bar's "Save"; or `outlined`, its label and a border
// in `accent` on no fill, such as a red "Cancel Invoice"). While `busy` it is disabled and a
// small spinner stands in place of its label (or of its icon, with
// `spinnerReplacesIcon`; beside `busyText`, when given), and it keeps its
// width. It is disabled while busy whatever `enabled` says, and while
// `enabled` is false.
//
//   KestrinBusyButton { Layout.fillWidth: true; text: qsTr("Save Changes")
//                       busy: vm.saving; enabled: vm.canSave; onClicked: vm.save() }
Item {
    id: root

    property bool busy: false
    property string text
    property string iconName            // a Material icon name before the label
    property bool spinnerReplacesIcon: false
    property string busyText            // shown beside the spinner while busy
    property bool flat: false
    property bool outlined: false
    readonly property bool _unfilled: flat || outlined
    property color accent: _unfilled ? KestrinTheme.textButton.foreground : KestrinTheme.filledButton.background
    property color contentColor: _unfilled ? accent : KestrinTheme.filledButton.foreground
    property font font: Qt.font({ family: KestrinTheme.fontFamily,
                                  pixelSize: KestrinTheme.filledButton.label.size,
                                  weight: Font.Bold, capitalization: Font.MixedCase })
    // The button inside (for its padding or insets).
    readonly property alias button: control

    readonly property bool _spinnerInIcon: busy && spinnerReplacesIcon && iconName !== ""
    readonly property bool _spinnerBeside: busy && busyText !== "" && !_spinnerInIcon
    readonly property bool _labelHidden: busy && !_spinnerInIcon && !_spinnerBeside

    signal clicked()

    implicitWidth: control.implicitWidth
    implicitHeight: control.implicitHeight

    Button {
        id: control
        objectName: "busyButton"
        anchors.fill: parent
        enabled: !root.busy
        implicitHeight: 52
        font: root.font
        flat: root._unfilled
        Accessible.name: root.text
        onClicked: root.clicked()

        contentItem: Item {
            readonly property real iconSpace: iconSlot.visible ? iconSlot.width + KestrinTheme.spacing.s : 0
            implicitWidth: iconSpace + label.implicitWidth
            implicitHeight: 24

            // Stays in place while hidden, so that the button keeps its width.
            Label {
                id: label
                textFormat: Text.PlainText
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: parent.iconSpace / 2
                width: Math.min(implicitWidth, Math.max(0, parent.width - parent.iconSpace))
                opacity: root._labelHidden ? 0 : 1
                text: root._spinnerBeside ? root.busyText : root.text
                font: root.font
                color: root.contentColor
                elide: Text.ElideRight
            }
            Item {
                id: iconSlot
                visible: root.iconName !== "" || root._spinnerBeside
                anchors.right: label.left
                anchors.rightMargin: KestrinTheme.spacing.s
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                opacity: label.opacity
                KestrinIcon {
                    anchors.centerIn: parent
                    visible: root.iconName !== "" && !root._spinnerInIcon && !root._spinnerBeside
                    name: root.iconName
                    size: 18
                    color: root.contentColor
                }
                // A spinner is made only while the button is busy: a form
                // shows many buttons and few of them ever spin.
                Loader {
                    anchors.centerIn: parent
                    active: root._spinnerInIcon || root._spinnerBeside
                    sourceComponent: BusyIndicator {
                        objectName: "busyButtonIconSpinner"
                        running: true
                        width: 18
                        height: 18
                        padding: 0
                        Material.accent: root.contentColor
                    }
                }
            }
            Loader {
                anchors.centerIn: parent
                active: root._labelHidden
                sourceComponent: BusyIndicator {
                    objectName: "busyButtonSpinner"
                    running: true
                    width: 28
                    height: 28
                    padding: 0
                    Material.accent: root.contentColor
                }
            }
        }

        background: Rectangle {
            radius: height / 2
            color: root._unfilled ? (control.down ? KestrinTheme.withOpacity(root.accent, 0.16)
                                                  : control.hovered ? KestrinTheme.withOpacity(root.accent, 0.08)
                                                                    : "transparent")
                                  : root.accent
            border.width: root.outlined ? KestrinTheme.divider.thickness : 0
            border.color: root.accent
            // Busy is working, not refused: the button keeps its full colour
            // so that the spinner stands out on it in either theme.
            opacity: root.flat || root.busy ? 1 : control.enabled ? (control.down ? 0.85 : 1) : 0.6
        }
    }
}
