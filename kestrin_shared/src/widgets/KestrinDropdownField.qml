pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrin.Shared

// A dropdown in the look of the filled text field (label, icon, error text
// under it). `model` holds the choices: a view model's ChoiceListModel (roles
// `value` and `label`). A `value` that is none of the choices is kept and
// shown (first in the list, labelled `unknownLabel` or else its own text)
// instead of being replaced by a choice the user never made.
//
// The field shows `value` and never changes it itself: a choice arrives
// through `activated(value)`, and the screen sets the value (usually its
// view model's):
//
//   KestrinDropdownField {
//       label: qsTr("Grace Period")
//       model: vm.graceChoices            // value 0 "None", 1 "1 day", …
//       value: vm.graceDays
//       onActivated: (value) => vm.graceDays = value
//   }
KestrinFieldFrame {
    id: root

    property QtObject model: null
    property var value
    property string unknownLabel
    property string placeholderText
    // The entries shown (the choices, and a kept value first).
    readonly property KestrinDropdownModel entries: entryModel
    readonly property string displayText: entryModel.currentLabel
    readonly property int currentIndex: entryModel.currentIndex
    readonly property alias popup: combo.popup

    // The user chose the entry with `value`.
    signal activated(var value)

    editor: combo
    hasText: entryModel.currentIndex >= 0
    editorFont: combo.font
    activeFocusOnTab: true

    KestrinDropdownModel {
        id: entryModel
        source: root.model
        value: root.value
        unknownLabel: root.unknownLabel
    }

    ComboBox {
        id: combo
        objectName: "dropdownBox"
        anchors.fill: parent
        focus: true
        model: entryModel
        textRole: "label"
        valueRole: "value"
        currentIndex: entryModel.currentIndex
        displayText: entryModel.currentLabel !== "" ? entryModel.currentLabel
                                                    : root.label === "" ? root.placeholderText : ""
        leftPadding: root.editorStart
        rightPadding: root.editorEnd + chevron.width
        topPadding: root.editorTop
        bottomPadding: root.editorBottom
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.fontSize.field
        font.weight: Font.Medium
        background: null
        // The list it opens follows the theme in force, wherever the field stands.
        Material.theme: KestrinTheme.isDark ? Material.Dark : Material.Light
        Material.accent: KestrinTheme.scheme.primary
        popup.background: Rectangle {
            radius: KestrinTheme.radius.snackBar
            color: KestrinTheme.scheme.surface
            border.width: KestrinTheme.divider.thickness
            border.color: KestrinTheme.adaptive.outlineVariant
        }
        implicitHeight: Math.max(implicitContentHeight, shown.implicitHeight) + topPadding + bottomPadding

        contentItem: Label {
            id: shown
            textFormat: Text.PlainText
            objectName: "dropdownText"
            text: combo.displayText
            font: combo.font
            color: root.hasText ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textMuted
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        indicator: KestrinIcon {
            id: chevron
            x: combo.width - width - KestrinTheme.spacing.m
            y: (combo.height - height) / 2
            name: "expand_more"
            color: KestrinTheme.adaptive.textSecondary
        }
        delegate: KestrinListEntry {
            id: entry
            required property int index
            required property string label
            required property bool known
            width: ListView.view ? ListView.view.width : implicitWidth
            text: label
            highlighted: combo.highlightedIndex === index
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.fontSize.field
            font.weight: index === combo.currentIndex ? Font.Bold : Font.Medium
            font.italic: !known
        }

        onActivated: (index) => {
            root.activated(entryModel.valueAt(index))
            // Shows what the screen made of the choice, not merely the entry picked.
            combo.currentIndex = Qt.binding(() => entryModel.currentIndex)
        }
    }
}
