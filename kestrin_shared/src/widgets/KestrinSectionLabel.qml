import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A section's heading in a list or form: small, bold, letter-spaced, in
// capitals (shown so; the text itself stays as written), in the secondary
// text colour. Optional: an icon in a tinted square before it, a count
// badge after it, and an action button at the end of the row.
//
//   KestrinSectionLabel { text: qsTr("Children"); count: vm.childCount
//                         actionText: qsTr("Add"); onActionClicked: vm.addChild() }
RowLayout {
    id: root

    property string text
    property bool uppercase: true
    property string iconName
    property color accent: KestrinTheme.scheme.primary
    property int count: 0
    property string actionText
    property string actionIcon

    signal actionClicked()

    spacing: KestrinTheme.spacing.s

    Rectangle {
        visible: root.iconName !== ""
        implicitWidth: 28
        implicitHeight: 28
        radius: KestrinTheme.radius.chip * 0.4
        color: KestrinTheme.withOpacity(root.accent, 0.16)
        KestrinIcon {
            anchors.centerIn: parent
            name: root.iconName
            size: 16
            color: root.accent
        }
    }
    Label {
        textFormat: Text.PlainText
        objectName: "sectionLabelText"
        Layout.fillWidth: !badge.visible && !action.visible
        text: root.text
        elide: Text.ElideRight
        font.family: KestrinTheme.pieces.sectionLabel.font.family
        font.pixelSize: KestrinTheme.pieces.sectionLabel.size
        font.weight: KestrinTheme.pieces.sectionLabel.font.weight
        font.letterSpacing: KestrinTheme.pieces.sectionLabel.letterSpacing
        font.capitalization: root.uppercase ? Font.AllUppercase : Font.MixedCase
        color: KestrinTheme.pieces.sectionLabel.color
        Accessible.role: Accessible.Heading
    }
    KestrinCountBadge {
        id: badge
        count: root.count
        accent: root.accent
        tinted: true
    }
    Item {
        Layout.fillWidth: true
        visible: badge.visible || action.visible
    }
    Button {
        id: action
        objectName: "sectionAction"
        visible: root.actionText !== "" || root.actionIcon !== ""
        flat: true
        text: root.actionText
        font.family: KestrinTheme.fontFamily
        font.pixelSize: KestrinTheme.textButton.label.size
        font.weight: Font.Bold
        font.capitalization: Font.MixedCase
        topInset: 0
        bottomInset: 0
        onClicked: root.actionClicked()
        contentItem: RowLayout {
            spacing: KestrinTheme.spacing.xs
            KestrinIcon {
                visible: root.actionIcon !== ""
                name: root.actionIcon
                size: 18
                color: KestrinTheme.textButton.foreground
            }
            Label {
                textFormat: Text.PlainText
                visible: action.text !== ""
                text: action.text
                font: action.font
                color: KestrinTheme.textButton.foreground
            }
        }
    }
}
