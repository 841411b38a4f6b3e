import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Admin

// One audit row in full: the action, table, time and who; then for an
// update the fields whose values changed (old → new), for an insert or a
// delete the fields of the record.
Item {
    id: root
    objectName: "auditDetail"

    property KestrinBottomSheet sheet
    property AuditLogViewModel vm: null

    implicitWidth: 560
    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2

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
                spacing: KestrinTheme.spacing.m
                AuditActionBox {
                    accent: root.vm ? root.vm.detailColour : KestrinTheme.chip.accent
                    iconName: root.vm ? root.vm.detailIcon : ""
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    RowLayout {
                        spacing: KestrinTheme.spacing.s
                        KestrinChip {
                            kind: KestrinChips.Status
                            text: root.vm ? root.vm.detailActionText : ""
                            accent: root.vm ? root.vm.detailColour : KestrinTheme.chip.accent
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "detailTable"
                            Layout.fillWidth: true
                            text: root.vm ? root.vm.detailTableLabel : ""
                            elide: Text.ElideRight
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        visible: root.vm !== null && root.vm.detailTime !== ""
                        text: root.vm ? root.vm.detailTime : ""
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }
            RowLayout {
                spacing: KestrinTheme.spacing.s
                KestrinIcon { name: "person_outline"; color: KestrinTheme.adaptive.textMuted }
                Label {
                    textFormat: Text.PlainText
                    objectName: "detailActor"
                    Layout.fillWidth: true
                    text: root.vm ? root.vm.detailActor : ""
                    elide: Text.ElideRight
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: KestrinTheme.adaptive.outlineVariant
            }

            Label {
                textFormat: Text.PlainText
                objectName: "detailHeading"
                visible: root.vm !== null && (root.vm.detailSection === "changes" || root.vm.detailSection === "data")
                text: root.vm ? root.vm.detailHeading : ""
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                objectName: "noDifferences"
                Layout.fillWidth: true
                visible: root.vm !== null && root.vm.detailSection === "noDifferences"
                wrapMode: Text.Wrap
                text: qsTr("No field differences detected.")
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }

            Repeater {
                model: root.vm && root.vm.detailSection === "changes" ? root.vm.detailChanges : null
                delegate: ColumnLayout {
                    id: change
                    required property string field
                    required property string oldValue
                    required property string newValue
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        textFormat: Text.PlainText
                        text: change.field
                        font: KestrinTheme.text.labelMedium.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        AuditValueBox {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            accent: root.vm ? root.vm.oldValueColour : KestrinTheme.scheme.error
                            struck: true
                            text: change.oldValue
                        }
                        KestrinIcon { name: "arrow_forward"; color: KestrinTheme.adaptive.textMuted }
                        AuditValueBox {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            accent: root.vm ? root.vm.newValueColour : KestrinTheme.scheme.primary
                            text: change.newValue
                        }
                    }
                }
            }

            Repeater {
                model: root.vm && root.vm.detailSection === "data" ? root.vm.detailFields : null
                delegate: RowLayout {
                    id: field
                    required property string label
                    required property string value
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.m
                    Label {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 120
                        Layout.alignment: Qt.AlignTop
                        text: field.label
                        elide: Text.ElideRight
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: field.value
                        wrapMode: Text.Wrap
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                }
            }
        }
    }
}
