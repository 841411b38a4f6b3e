import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The buttons at the foot of a dialog, right-aligned: a text button that
// cancels, and a filled button that confirms (red when the action destroys
// something).
Control {
    id: actions

    property string cancelLabel: qsTr("Cancel")
    property string confirmLabel: qsTr("OK")
    property bool destructive: false
    property bool confirmEnabled: true

    signal cancelClicked
    signal confirmClicked

    leftPadding: KestrinTheme.spacing.l
    rightPadding: KestrinTheme.spacing.l
    topPadding: KestrinTheme.spacing.s
    bottomPadding: KestrinTheme.spacing.l

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.s

        Item {
            Layout.fillWidth: true
        }

        Button {
            id: cancel
            objectName: "dialogCancelButton"
            flat: true
            text: actions.cancelLabel
            font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: KestrinTheme.textButton.label.size, weight: KestrinTheme.textButton.label.weight,
                            capitalization: Font.MixedCase })
            leftPadding: KestrinTheme.spacing.l
            rightPadding: KestrinTheme.spacing.l
            contentItem: Label {
                textFormat: Text.PlainText
                text: cancel.text
                font: cancel.font
                color: KestrinTheme.textButton.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: actions.cancelClicked()
        }

        Button {
            id: confirm
            objectName: "dialogConfirmButton"
            enabled: actions.confirmEnabled
            text: actions.confirmLabel
            font: Qt.font({ family: KestrinTheme.fontFamily, pixelSize: KestrinTheme.filledButton.label.size, weight: KestrinTheme.filledButton.label.weight,
                            capitalization: Font.MixedCase })
            leftPadding: KestrinTheme.spacing.xl
            rightPadding: KestrinTheme.spacing.xl
            readonly property color fill: actions.destructive ? KestrinTheme.overlay.destructive : KestrinTheme.filledButton.background
            readonly property color ink: actions.destructive ? KestrinTheme.overlay.onDestructive : KestrinTheme.filledButton.foreground
            contentItem: Label {
                textFormat: Text.PlainText
                text: confirm.text
                font: confirm.font
                color: confirm.ink
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: KestrinTheme.filledButton.minimumHeight
                radius: Math.min(KestrinTheme.filledButton.radius, height / 2)
                color: confirm.down ? Qt.darker(confirm.fill, 1.08) : confirm.hovered ? Qt.lighter(confirm.fill, 1.04) : confirm.fill
                opacity: confirm.enabled ? 1 : 0.5
            }
            onClicked: actions.confirmClicked()
        }
    }
}
