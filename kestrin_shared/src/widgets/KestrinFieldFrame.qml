import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Kestrin.Shared

// What every filled field shares around its editor (KestrinTextField,
// KestrinTextArea, KestrinDropdownField): the filled box with no border at
// rest, the accent border while the editor has the focus, red while
// `errorText` is set, the error text or a helper line under it; a label
// that floats above the text, a leading icon (a Material icon name or an
// image), a prefix and a suffix, and a trailing button.
//
// The field puts its editor inside (the frame's children go into the box)
// and names it `editor`; the editor keeps `editorStart`/`editorEnd` free at
// its sides and `editorTop`/`editorBottom` above and below its text.
FocusScope {
    id: root

    property string label
    property string helperText
    property string errorText
    property string iconName            // a Material icon name
    property url iconSource             // or an image, tinted like the icon
    property string prefix
    property string suffix
    property string trailingIconName    // a Material icon name: a button at the end
    property url trailingIconSource     // or an image
    property bool trailingVisible: trailingIconName !== "" || trailingIconSource.toString() !== ""
    property string trailingToolTip
    property color accent: KestrinTheme.input.focusedBorderColor
    // Icons, label and trailing button at the top (several lines) or in the middle.
    property bool alignTop: false

    // The editor the field puts in the box (its implicit size is the box's),
    // the item in it that takes the focus, and what it shows.
    property Item editor: null
    property Item focusItem: editor
    property bool hasText: false
    property font editorFont: KestrinTheme.text.bodyMedium.font

    default property alias boxData: box.data

    readonly property bool hasError: errorText !== ""
    readonly property bool focused: focusItem !== null && focusItem.activeFocus
    readonly property bool labelFloats: label !== "" && KestrinFieldRules.labelFloats(focused, hasText)
    readonly property bool hasIcon: iconName !== "" || iconSource.toString() !== ""
    readonly property bool showsAffixes: label === "" || labelFloats
    readonly property real iconSize: 20
    readonly property real labelSpace: label !== "" ? floatingMetrics.height : 0

    readonly property real editorStart: KestrinTheme.input.paddingHorizontal
                                        + (hasIcon ? iconSize + KestrinTheme.spacing.m : 0)
                                        + (prefixText.visible ? prefixText.implicitWidth : 0)
    // The trailing button takes as much room as the leading icon.
    readonly property real endSpace: KestrinTheme.input.paddingHorizontal
                                     + (trailingVisible ? iconSize + KestrinTheme.spacing.m : 0)
    readonly property real editorEnd: endSpace + (suffixText.visible ? suffixText.implicitWidth : 0)
    readonly property real editorTop: KestrinTheme.input.paddingVertical + labelSpace
    readonly property real editorBottom: KestrinTheme.input.paddingVertical

    signal trailingClicked()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: KestrinTheme.spacing.xs
        opacity: root.enabled ? 1 : 0.6

        Item {
            id: box
            objectName: "fieldBox"
            Layout.fillWidth: true
            implicitWidth: root.editor ? root.editor.implicitWidth : 0
            implicitHeight: root.editor ? root.editor.implicitHeight : 0

            Rectangle {
                objectName: "fieldBackground"
                anchors.fill: parent
                z: -1
                radius: KestrinTheme.input.radius
                color: KestrinTheme.input.fill
                border.width: KestrinFieldRules.borderWidth(root.focused, root.hasError,
                                                            KestrinTheme.input.focusedBorderWidth,
                                                            KestrinTheme.input.errorBorderWidth,
                                                            KestrinTheme.input.focusedErrorBorderWidth)
                border.color: root.hasError ? KestrinTheme.input.errorBorderColor : root.accent
            }

            KestrinIcon {
                objectName: "leadingIcon"
                visible: root.iconName !== ""
                x: KestrinTheme.input.paddingHorizontal
                y: root.alignTop ? root.editorTop : 0
                anchors.verticalCenter: root.alignTop ? undefined : parent.verticalCenter
                width: root.iconSize
                height: root.iconSize
                name: root.iconName
                size: root.iconSize
                color: KestrinTheme.adaptive.textSecondary
            }
            IconImage {
                visible: root.iconName === "" && root.iconSource.toString() !== ""
                x: KestrinTheme.input.paddingHorizontal
                y: root.alignTop ? root.editorTop : 0
                anchors.verticalCenter: root.alignTop ? undefined : parent.verticalCenter
                width: root.iconSize
                height: root.iconSize
                sourceSize: Qt.size(root.iconSize, root.iconSize)
                source: visible ? root.iconSource : ""
                color: KestrinTheme.adaptive.textSecondary
            }

            // In place of the text while it does not float; small above it when it does.
            Label {
                textFormat: Text.PlainText
                objectName: "fieldLabel"
                visible: root.label !== ""
                x: KestrinTheme.input.paddingHorizontal + (root.hasIcon ? root.iconSize + KestrinTheme.spacing.m : 0)
                width: Math.max(0, parent.width - x - root.editorEnd)
                y: root.labelFloats ? KestrinTheme.input.paddingVertical - KestrinTheme.spacing.xs
                                    : root.alignTop ? root.editorTop - root.labelSpace / 2
                                                    : (parent.height - height) / 2
                text: root.label
                elide: Text.ElideRight
                font.family: KestrinTheme.fontFamily
                font.pixelSize: root.labelFloats ? KestrinTheme.text.labelMedium.size : KestrinTheme.input.labelStyle.size
                font.weight: root.labelFloats ? Font.DemiBold : Font.Normal
                color: root.hasError ? KestrinTheme.input.errorBorderColor
                                     : root.focused ? root.accent : KestrinTheme.input.labelStyle.color
                Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            }

            Label {
                id: prefixText
                textFormat: Text.PlainText
                objectName: "fieldPrefix"
                visible: root.prefix !== "" && root.showsAffixes
                x: KestrinTheme.input.paddingHorizontal + (root.hasIcon ? root.iconSize + KestrinTheme.spacing.m : 0)
                y: root.alignTop ? root.editorTop : root.editorTop + (parent.height - root.editorTop - root.editorBottom - height) / 2
                text: root.prefix
                font: root.editorFont
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                id: suffixText
                textFormat: Text.PlainText
                objectName: "fieldSuffix"
                visible: root.suffix !== "" && root.showsAffixes
                x: parent.width - width - root.endSpace
                y: prefixText.y
                text: root.suffix
                font: root.editorFont
                color: KestrinTheme.adaptive.textSecondary
            }

            ToolButton {
                id: trailingButton
                objectName: "trailingButton"
                z: 1
                visible: root.trailingVisible
                anchors.right: parent.right
                anchors.rightMargin: KestrinTheme.spacing.xs
                y: root.alignTop ? KestrinTheme.spacing.xs : 0
                anchors.verticalCenter: root.alignTop ? undefined : parent.verticalCenter
                focusPolicy: Qt.NoFocus
                icon.source: root.trailingIconName === "" ? root.trailingIconSource : ""
                icon.color: KestrinTheme.adaptive.textSecondary
                icon.width: root.iconSize
                icon.height: root.iconSize
                ToolTip.visible: hovered && root.trailingToolTip !== ""
                ToolTip.text: root.trailingToolTip
                Accessible.name: root.trailingToolTip
                onClicked: root.trailingClicked()
                KestrinIcon {
                    anchors.centerIn: parent
                    visible: root.trailingIconName !== ""
                    name: root.trailingIconName
                    size: root.iconSize
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "fieldError"
            visible: root.hasError
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.input.paddingHorizontal
            text: root.errorText
            wrapMode: Text.Wrap
            color: KestrinTheme.input.errorBorderColor
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.labelMedium.size
            font.weight: Font.DemiBold
        }
        Label {
            textFormat: Text.PlainText
            objectName: "fieldHelper"
            visible: !root.hasError && root.helperText !== ""
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.input.paddingHorizontal
            text: root.helperText
            wrapMode: Text.Wrap
            color: KestrinTheme.adaptive.textSecondary
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.labelMedium.size
            font.weight: Font.Medium
        }
    }

    FontMetrics {
        id: floatingMetrics
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.text.labelMedium.size
    }
}
