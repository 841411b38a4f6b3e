import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Admin

// One incident of the register in full: severity and first aid, the child,
// the time, who reported and who saw it, where on the body, the other
// children involved, what happened and what was done.
Item {
    id: root
    objectName: "incidentDetail"

    property KestrinBottomSheet sheet
    property IncidentsRegisterViewModel vm: null

    implicitWidth: 560
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

    // A line of who and where: the icon, the label and the value (wrapping
    // onto further lines when long). Placed by hand: Qt 6.4's RowLayout
    // gave such rows in this column too little height, and their icons ran
    // into the rows below. The label and the value's first line share one
    // baseline; the icon is centred on that line.
    component MetaRow: Item {
        id: meta
        property string iconName
        property string label
        property string value
        readonly property real spacing: KestrinTheme.spacing.s
        readonly property real firstBaseline: Math.max(metaLabel.baselineOffset, metaValue.baselineOffset)
        Layout.fillWidth: true
        implicitWidth: metaLabel.x + metaLabel.implicitWidth + spacing + metaValue.implicitWidth
        implicitHeight: Math.max(metaIcon.y + metaIcon.height, metaLabel.y + metaLabel.height,
                                 metaValue.y + metaValue.height)
        KestrinIcon {
            id: metaIcon
            x: 0
            y: Math.max(0, metaLabel.y + (metaLabel.height - height) / 2)
            width: 24
            height: 18
            name: meta.iconName
            size: 18
            color: KestrinTheme.adaptive.textMuted
        }
        Label {
            id: metaLabel
            textFormat: Text.PlainText
            x: metaIcon.width + meta.spacing
            y: meta.firstBaseline - baselineOffset
            text: qsTr("%1: ").arg(meta.label)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        // A long value (a reporter's or witness's full name, a place) wraps.
        Label {
            id: metaValue
            textFormat: Text.PlainText
            x: metaLabel.x + metaLabel.width + meta.spacing
            y: meta.firstBaseline - baselineOffset
            width: Math.max(0, meta.width - x)
            text: meta.value
            wrapMode: Text.Wrap
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: KestrinTheme.spacing.xl
            y: KestrinTheme.spacing.s
            width: flick.width - KestrinTheme.spacing.xl * 2
            spacing: KestrinTheme.spacing.m

            RowLayout {
                spacing: KestrinTheme.spacing.s
                KestrinChip {
                    kind: KestrinChips.Status
                    text: root.vm ? root.vm.detailSeverityLabel : ""
                    accent: root.vm ? root.vm.detailColour : KestrinTheme.chip.accent
                }
                KestrinChip {
                    visible: root.vm !== null && root.vm.detailFirstAid
                    kind: KestrinChips.Status
                    iconName: "medical_services"
                    text: qsTr("First Aid")
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "detailChild"
                Layout.fillWidth: true
                text: root.vm ? root.vm.detailChildName : ""
                wrapMode: Text.Wrap
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                text: root.vm ? root.vm.detailTime : ""
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            MetaRow {
                iconName: "person"
                label: qsTr("Reported by")
                value: root.vm ? root.vm.detailReporter : ""
            }
            MetaRow {
                visible: root.vm !== null && root.vm.detailWitnessedBy !== ""
                iconName: "visibility"
                label: qsTr("Witnessed by")
                value: root.vm ? root.vm.detailWitnessedBy : ""
            }
            MetaRow {
                visible: root.vm !== null && root.vm.detailBodyLocation !== ""
                iconName: "accessibility_new"
                label: qsTr("Body location")
                value: root.vm ? root.vm.detailBodyLocation : ""
            }
            Label {
                visible: root.vm !== null && root.vm.detailHasInvolved
                text: qsTr("Involved Children")
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Repeater {
                model: root.vm ? root.vm.detailInvolved : null
                delegate: Rectangle {
                    id: involvedCard
                    required property string name
                    required property string role
                    required property string notes
                    Layout.fillWidth: true
                    implicitHeight: involvedRow.implicitHeight + KestrinTheme.spacing.m * 2
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.adaptive.surfaceVariant
                    RowLayout {
                        id: involvedRow
                        anchors.fill: parent
                        anchors.margins: KestrinTheme.spacing.m
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon { Layout.preferredWidth: 24; name: "child_care" }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: involvedCard.name; font: KestrinTheme.text.titleSmall.font; color: KestrinTheme.adaptive.textPrimary }
                            Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: involvedCard.role; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                visible: involvedCard.notes !== ""
                                text: involvedCard.notes
                                wrapMode: Text.Wrap
                                font.italic: true
                                font.family: KestrinTheme.text.bodySmall.font.family
                                font.pixelSize: KestrinTheme.text.bodySmall.size
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: KestrinTheme.divider.thickness
                color: KestrinTheme.divider.color
            }
            Label {
                text: "Description"
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "detailDescription"
                Layout.fillWidth: true
                text: root.vm ? root.vm.detailDescription : ""
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                visible: root.vm !== null && root.vm.detailActionTaken !== ""
                text: "Action Taken"
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Rectangle {
                visible: root.vm !== null && root.vm.detailActionTaken !== ""
                Layout.fillWidth: true
                implicitHeight: actionText.implicitHeight + KestrinTheme.spacing.m * 2
                radius: KestrinTheme.radius.card
                color: KestrinTheme.withOpacity(KestrinTheme.accents.sage, 0.08)
                border.width: KestrinTheme.divider.thickness
                border.color: KestrinTheme.withOpacity(KestrinTheme.accents.sage, 0.20)
                Label {
                    id: actionText
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.m
                    text: root.vm ? root.vm.detailActionTaken : ""
                    wrapMode: Text.Wrap
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
        }
    }
}
