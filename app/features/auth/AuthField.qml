import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import QtQuick.Controls.impl
import QtQuick.Layouts

// A filled text field with a leading icon, an optional trailing button and
// the message of its check below it.
ColumnLayout {
    id: root
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias field: input
    property alias horizontalAlignment: input.horizontalAlignment
    property alias fontFamily: input.font.family
    property alias fontPixelSize: input.font.pixelSize
    property alias letterSpacing: input.font.letterSpacing
    property string iconName
    property string trailingIconName
    property string errorText
    signal accepted()
    signal textEdited()
    signal trailingClicked()

    spacing: 4

    TextField {
        id: input
        Layout.fillWidth: true
        leftPadding: root.iconName ? 48 : 16
        rightPadding: root.trailingIconName ? 48 : 16
        topPadding: 14
        bottomPadding: 14
        color: KestrinTheme.adaptive.textPrimary
        placeholderTextColor: KestrinTheme.adaptive.textMuted
        selectByMouse: true
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.fontSize.field
        font.weight: Font.Medium
        onAccepted: root.accepted()
        onTextEdited: root.textEdited()
        background: Rectangle {
            radius: KestrinTheme.input.radius
            color: KestrinTheme.input.fill
            border.width: root.errorText ? (input.activeFocus ? 2 : 1.5) : (input.activeFocus ? 2 : 0)
            border.color: root.errorText ? KestrinTheme.scheme.error : KestrinTheme.scheme.primary
        }

        IconImage {
            visible: root.iconName !== ""
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            sourceSize: Qt.size(20, 20)
            source: root.iconName ? "qrc:/Kestrin/App/assets/icons/" + root.iconName + ".svg" : ""
            color: KestrinTheme.adaptive.textSecondary
        }
        ToolButton {
            objectName: "trailingButton"
            visible: root.trailingIconName !== ""
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            icon.source: root.trailingIconName ? "qrc:/Kestrin/App/assets/icons/" + root.trailingIconName + ".svg" : ""
            icon.color: KestrinTheme.adaptive.textSecondary
            icon.width: 20
            icon.height: 20
            focusPolicy: Qt.NoFocus
            onClicked: root.trailingClicked()
        }
    }
    Label {
        visible: root.errorText !== ""
        Layout.leftMargin: 16
        text: root.errorText
        color: KestrinTheme.scheme.error
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.labelMedium.size
        font.weight: Font.DemiBold
    }
}
