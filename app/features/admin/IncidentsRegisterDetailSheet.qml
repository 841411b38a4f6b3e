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

    component MetaRow: RowLayout {
        id: meta
        property string iconName
        property string label
        property string value
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        KestrinIcon {
            Layout.preferredWidth: 24
            name: meta.iconName
            size: 18
            color: KestrinTheme.adaptive.textMuted
        }
        Label {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignTop
            text: qsTr("%1: ").arg(meta.label)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        // A long value (a reporter's or witness's full name, a place) wraps.
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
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
