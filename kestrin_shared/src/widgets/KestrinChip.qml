pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The one chip of the app, in four kinds (KestrinChips.Choice, Filter, Input,
// Status). A chip never selects itself: its owner sets `selected` from its
// state in onClicked (KestrinChips.toggled() keeps an ordered selection for
// filter chips). An input chip's cross emits deleteClicked(). A status chip
// is a pill that takes no taps.
//
//   accent         the colour of the selected look and of a status pill
//   tint           how strongly the accent fills a selected chip or a pill
//   pillColor      a status pill's own pale background in place of that tint
//                  (null: the tint)
//   selectedStyle  KestrinChips.Tinted (tint, accent border and label) or
//                  KestrinChips.Filled (solid accent, on-accent label)
//   tintedAtRest   an unselected chip in its accent's tint too
//   iconName       a leading Material icon; secondaryText a second, accented text
//   keepInk        the label keeps its design colour as it is (a pair whose
//                  both colours the screen's design gives); otherwise the
//                  label is the nearest shade of that colour that reads on
//                  the chip's fill (KestrinTheme.readable / onFill)
//   steadyWidth    the chip is always as wide as at its widest (selected,
//                  bold, with its icon and an input chip's cross), its label
//                  centred: a chip that changes kind or look moves nothing
//                  beside it (a row of chips the user taps in turn)
AbstractButton {
    id: chip

    property int kind: KestrinChips.Choice
    property bool selected: false
    property int selectedStyle: KestrinChips.Tinted
    property bool tintedAtRest: false
    property color accent: KestrinTheme.chip.accent
    property color accentText: KestrinTheme.chip.onAccent
    property real tint: KestrinTheme.chip.tintOpacity
    property var pillColor: null
    property string iconName
    property string secondaryText
    signal deleteClicked()

    property bool keepInk: false
    property bool steadyWidth: false

    readonly property var look: KestrinChips.look(kind, selected, selectedStyle, tintedAtRest)
    readonly property color fillColor: look.fill === KestrinChips.AccentFill
                                       ? accent
                                       : look.fill === KestrinChips.TintFill
                                         ? (kind === KestrinChips.Status && pillColor !== null ? pillColor
                                                                                              : KestrinTheme.withOpacity(accent, tint))
                                         : KestrinTheme.chip.background
    readonly property color designLabelColor: look.label === KestrinChips.OnAccentLabel
                                              ? accentText
                                              : look.label === KestrinChips.AccentLabel ? accent
                                                                                       : KestrinTheme.chip.label.color
    readonly property color labelColor: keepInk ? designLabelColor
                                                : look.label === KestrinChips.OnAccentLabel
                                                  ? KestrinTheme.onFill(accentText, fillColor, KestrinTheme.textGrounds)
                                                  : KestrinTheme.readable(designLabelColor, fillColor, KestrinTheme.textGrounds)
    // The second text: the theme's own secondary label on a chip at rest in
    // the default accent, else the accent (made readable like the label).
    readonly property color secondaryColor: look.label === KestrinChips.OnAccentLabel
                                            ? labelColor
                                            : look.fill === KestrinChips.NeutralFill && Qt.colorEqual(accent, KestrinTheme.chip.accent)
                                              ? KestrinTheme.chip.secondaryLabel.color
                                              : keepInk ? accent : KestrinTheme.readable(accent, fillColor, KestrinTheme.textGrounds)
    readonly property real iconSize: KestrinTheme.chip.label.size + 6

    // The widest look: the bold label between the leading icon and the cross.
    readonly property real widestWidth: KestrinTheme.chip.paddingHorizontal + iconSize + KestrinTheme.spacing.xs
                                        + Math.ceil(boldLabel.advanceWidth) + 1 + KestrinTheme.spacing.xs
                                        + cross.implicitWidth + KestrinTheme.spacing.xs
    TextMetrics {
        id: boldLabel
        font.family: chip.font.family
        font.pixelSize: chip.font.pixelSize
        font.weight: Font.Bold
        text: chip.steadyWidth ? chip.text : ""
    }

    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, steadyWidth ? widestWidth : 0)
    implicitHeight: look.interactive ? KestrinTheme.chip.height
                                     : implicitContentHeight + 2 * KestrinTheme.chip.paddingVertical
    leftPadding: KestrinTheme.chip.paddingHorizontal
    rightPadding: look.deleteCross ? KestrinTheme.spacing.xs : KestrinTheme.chip.paddingHorizontal
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: look.interactive
    focusPolicy: look.interactive ? Qt.StrongFocus : Qt.NoFocus
    opacity: enabled ? 1 : KestrinTheme.pickers.disabledOpacity
    font.family: KestrinTheme.chip.label.font.family
    font.pixelSize: KestrinTheme.chip.label.size
    font.weight: look.bold ? Font.Bold : KestrinTheme.chip.label.font.weight

    Accessible.role: kind === KestrinChips.Filter ? Accessible.CheckBox
                                                 : kind === KestrinChips.Status ? Accessible.StaticText
                                                                                : Accessible.Button
    Accessible.name: secondaryText === "" ? text : text + " " + secondaryText
    Accessible.checkable: kind === KestrinChips.Filter
    Accessible.checked: selected

    HoverHandler {
        enabled: chip.look.interactive
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.xs
        KestrinIcon {
            objectName: "chipCheckMark"
            visible: chip.look.checkMark
            name: "check"
            size: chip.iconSize
            color: chip.labelColor
        }
        KestrinIcon {
            objectName: "chipIcon"
            visible: chip.iconName !== "" && !chip.look.checkMark
            name: chip.iconName
            size: chip.iconSize
            color: chip.labelColor
        }
        Label {
            textFormat: Text.PlainText
            objectName: "chipLabel"
            visible: chip.text !== ""
            text: chip.text
            font: chip.font
            color: chip.labelColor
            elide: Text.ElideRight
            horizontalAlignment: chip.steadyWidth ? Text.AlignHCenter : Text.AlignLeft
            Layout.fillWidth: true
            Behavior on color {
                ColorAnimation { duration: KestrinTheme.chip.changeDuration }
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "chipSecondaryText"
            visible: chip.secondaryText !== ""
            text: chip.secondaryText
            font: KestrinTheme.chip.secondaryLabel.font
            color: chip.secondaryColor
        }
        AbstractButton {
            id: cross
            objectName: "chipDelete"
            visible: chip.look.deleteCross
            enabled: chip.enabled
            focusPolicy: Qt.NoFocus
            implicitWidth: chip.iconSize + KestrinTheme.spacing.xs * 2
            implicitHeight: implicitWidth
            Accessible.name: qsTr("Delete")
            contentItem: KestrinIcon {
                name: "cancel"
                size: chip.iconSize
                color: chip.labelColor
                opacity: cross.hovered || cross.pressed ? 1 : 0.7
            }
            background: null
            onClicked: chip.deleteClicked()
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    background: Rectangle {
        radius: Math.min(KestrinTheme.chip.radius, height / 2)
        color: chip.fillColor
        border.width: chip.look.border === KestrinChips.NoBorder
                      ? 0
                      : chip.look.border === KestrinChips.AccentBorder ? KestrinTheme.chip.selectedBorderWidth
                                                                       : KestrinTheme.chip.borderWidth
        border.color: chip.look.border === KestrinChips.AccentBorder ? chip.accent : KestrinTheme.adaptive.outlineVariant
        Behavior on color {
            ColorAnimation { duration: KestrinTheme.chip.changeDuration }
        }

        // Hover, press and keyboard focus.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: chip.labelColor
            opacity: !chip.look.interactive ? 0
                                            : chip.pressed ? 0.12 : (chip.hovered || chip.visualFocus) ? 0.06 : 0
        }
    }
}
