pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.DailyLog

// The supply requests of one child: what is still outstanding (each with
// "Fulfilled"), the item chips, "What item?" for "Other", a note and the
// send button.
Item {
    id: content
    objectName: "supplyRequestSheet"

    property string childId
    property string schoolId
    readonly property SupplyRequestViewModel viewModel: vm
    signal closeRequested()

    implicitHeight: flick.contentHeight

    SupplyRequestViewModel {
        id: vm
        childId: content.childId
        schoolId: content.schoolId
        onMessage: text => SnackBar.show(text)
        onSent: text => {
            SnackBar.show(text);
            content.closeRequested();
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + KestrinTheme.spacing.l
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: KestrinTheme.spacing.l
            width: flick.width - KestrinTheme.spacing.l * 2
            spacing: KestrinTheme.spacing.m

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: qsTr("Request Supplies")
                    font: KestrinTheme.text.titleLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTr("Select items this child needs from home")
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }

            BusyIndicator {
                objectName: "pendingLoading"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 32
                implicitHeight: 32
                visible: vm.loading
                running: visible
            }

            ColumnLayout {
                objectName: "outstanding"
                Layout.fillWidth: true
                visible: !vm.loading && vm.pendingCount > 0
                spacing: KestrinTheme.spacing.s
                KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Outstanding requests") }
                Repeater {
                    model: vm.pending
                    delegate: Rectangle {
                        id: pendingRow
                        required property string requestId
                        required property string icon
                        required property string name
                        required property string notes
                        required property string subline
                        required property bool fulfilling
                        objectName: "pending_" + requestId
                        Layout.fillWidth: true
                        implicitHeight: pendingLayout.implicitHeight + KestrinTheme.spacing.s * 2
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.adaptive.surfaceVariant
                        RowLayout {
                            id: pendingLayout
                            anchors.fill: parent
                            anchors.margins: KestrinTheme.spacing.s
                            spacing: KestrinTheme.spacing.s
                            KestrinIcon { name: pendingRow.icon; color: KestrinTheme.scheme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: pendingRow.name
                                    elide: Text.ElideRight
                                    font: KestrinTheme.text.bodyLarge.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    visible: pendingRow.notes !== ""
                                    text: pendingRow.notes
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    objectName: "subline"
                                    Layout.fillWidth: true
                                    text: pendingRow.subline
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textMuted
                                }
                            }
                            KestrinBusyButton {
                                objectName: "fulfilled"
                                text: qsTr("Fulfilled")
                                iconName: "check"
                                spinnerReplacesIcon: true
                                busy: pendingRow.fulfilling
                                onClicked: vm.markFulfilled(pendingRow.requestId)
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: KestrinTheme.adaptive.outlineVariant }
                KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Request new items") }
            }

            Flow {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.items
                    delegate: KestrinChip {
                        required property string value
                        required property string chipIcon
                        required property string chipLabel
                        required property bool chosen
                        objectName: "item_" + value
                        kind: KestrinChips.Filter
                        iconName: chipIcon
                        text: chipLabel
                        selected: chosen
                        onClicked: vm.toggleItem(value)
                    }
                }
            }

            KestrinTextField {
                objectName: "customItem"
                Layout.fillWidth: true
                visible: vm.otherSelected
                label: qsTr("What item?")
                placeholderText: qsTr("e.g. blanket, medication")
                text: vm.customItem
                onTextEdited: vm.customItem = text
            }

            KestrinTextField {
                objectName: "supplyNotes"
                Layout.fillWidth: true
                label: qsTr("Notes (optional)")
                placeholderText: qsTr("e.g. running very low")
                text: vm.notes
                onTextEdited: vm.notes = text
            }

            KestrinBusyButton {
                objectName: "sendRequests"
                Layout.fillWidth: true
                text: vm.sendText
                iconName: "send"
                busy: vm.submitting
                enabled: vm.selectedCount > 0
                onClicked: vm.submit()
            }
        }
    }
}
