import QtQuick
import Kestrin.Shared

// One invoice of the list: the status icon, the child and the amount, the fee
// and the status, the family and the due date.
//
// The list scrolls through hundreds of these, so a tile is drawn flat: plain
// texts and rectangles placed by hand (no layouts, no controls), the status
// pill a rectangle with its label.
Item {
    id: root
    property string childName
    property string amountText
    property color amountColour
    property bool amountAccented: false
    property string feeName
    property string statusLabel
    property color statusAccent
    property color statusBackground
    property string iconName
    property string dueLine

    signal clicked()

    readonly property real pad: KestrinTheme.spacing.m
    readonly property real vPad: KestrinTheme.spacing.s
    readonly property real boxSize: 44
    readonly property real textX: pad + boxSize + KestrinTheme.spacing.m
    readonly property real lineGap: KestrinTheme.spacing.xs
    readonly property real firstLineHeight: Math.max(nameText.height, amount.height)
    readonly property real secondLineHeight: Math.max(feeText.height, statusPill.height)
    readonly property real textHeight: firstLineHeight + lineGap + secondLineHeight + lineGap + dueText.height

    implicitHeight: 2 * vPad + Math.max(boxSize, textHeight)

    Accessible.role: Accessible.Button
    Accessible.name: root.childName + " " + root.amountText
    Accessible.onPressAction: root.clicked()
    // Reached with Tab and opened with Space, as a button is.
    activeFocusOnTab: true
    Keys.onSpacePressed: root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: KestrinTheme.radius.card
        color: pointer.containsMouse ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(root.statusAccent, 0.06))
                                     : KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
    }

    Rectangle {
        x: root.pad
        y: root.vPad
        width: root.boxSize
        height: root.boxSize
        radius: KestrinTheme.radius.field
        color: KestrinTheme.isDark ? KestrinTheme.withOpacity(root.statusAccent, 0.18) : root.statusBackground
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.iconName
            font.family: KestrinTheme.iconFontFamily
            font.pixelSize: KestrinTheme.icon.size
            color: root.statusAccent
        }
    }

    // First line: the child and, at the right, the amount.
    Text {
        id: nameText
        x: root.textX
        y: root.vPad + (root.firstLineHeight - height) / 2
        width: Math.max(0, amount.x - x - root.lineGap)
        textFormat: Text.PlainText
        text: root.childName
        elide: Text.ElideRight
        font: KestrinTheme.text.titleSmall.font
        color: KestrinTheme.adaptive.textPrimary
    }
    Text {
        id: amount
        objectName: "invoiceAmount"
        x: root.width - root.pad - width
        y: root.vPad + (root.firstLineHeight - height) / 2
        textFormat: Text.PlainText
        text: root.amountText
        font: KestrinTheme.text.titleSmall.font
        color: root.amountAccented ? root.amountColour : KestrinTheme.adaptive.textPrimary
    }

    // Second line: the fee and, at the right, the status.
    readonly property real secondLineY: vPad + firstLineHeight + lineGap
    Text {
        id: feeText
        x: root.textX
        y: root.secondLineY + (root.secondLineHeight - height) / 2
        width: Math.max(0, statusPill.x - x - root.lineGap)
        textFormat: Text.PlainText
        text: root.feeName
        elide: Text.ElideRight
        font: KestrinTheme.text.bodySmall.font
        color: KestrinTheme.adaptive.textSecondary
    }
    Rectangle {
        id: statusPill
        objectName: "statusBadge"
        x: root.width - root.pad - width
        y: root.secondLineY + (root.secondLineHeight - height) / 2
        width: statusText.implicitWidth + 2 * KestrinTheme.chip.paddingHorizontal
        height: statusText.implicitHeight + 2 * KestrinTheme.chip.paddingVertical
        radius: Math.min(KestrinTheme.chip.radius, height / 2)
        color: KestrinTheme.isDark ? KestrinTheme.withOpacity(root.statusAccent, KestrinTheme.chip.tintOpacity)
                                   : root.statusBackground
        Text {
            id: statusText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.statusLabel
            font.family: KestrinTheme.chip.label.font.family
            font.pixelSize: KestrinTheme.chip.label.size
            font.weight: Font.Bold
            // In light, the status's colour on its own pale ground, as drawn;
            // on the dark tint, the nearest shade of it that reads.
            color: KestrinTheme.isDark ? KestrinTheme.readable(root.statusAccent, statusPill.color, KestrinTheme.textGrounds)
                                       : root.statusAccent
        }
    }

    // Third line: the family and the due date.
    Text {
        id: dueText
        x: root.textX
        y: root.secondLineY + root.secondLineHeight + root.lineGap
        width: Math.max(0, root.width - x - root.pad)
        textFormat: Text.PlainText
        text: root.dueLine
        elide: Text.ElideRight
        font: KestrinTheme.text.bodySmall.font
        color: KestrinTheme.adaptive.textMuted
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
