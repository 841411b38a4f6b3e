import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// What changed in the school's records, newest first: one tile per audit
// row with the kind of change, the table, a summary of the record, who and
// when; a tile opens the row's detail sheet.
KestrinScaffold {
    id: screen
    objectName: "auditLogScreen"
    title: qsTr("Audit Log")

    readonly property AuditLogViewModel viewModel: vm

    AuditLogViewModel {
        id: vm
        onDetailRequested: detailSheet.show(function() {})
    }
    Component.onDestruction: detailSheet.dismiss()

    KestrinBottomSheet {
        id: detailSheet
        objectName: "auditDetailSheet"
        sizing: SheetController.Draggable
        initialFraction: 0.60
        minFraction: 0.35
        maxFraction: 0.92
        sheetContent: Component {
            AuditDetailSheet { vm: screen.viewModel }
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l

        ShimmerList {
            anchors.fill: parent
            visible: vm.loading
            count: 3
            itemHeight: 72
        }
        Label {
            textFormat: Text.PlainText
            objectName: "auditError"
            anchors.centerIn: parent
            width: parent.width
            visible: !vm.loading && vm.error !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Error: %1").arg(vm.error)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinEmptyState {
            objectName: "auditEmpty"
            anchors.fill: parent
            visible: vm.hasSchool && vm.empty
            icon: "history"
            title: qsTr("No audit entries")
            subtitle: qsTr("System activity will appear here")
        }

        // The rows shown are the copy kept on this machine (the backend was
        // slow or could not be reached), until its own arrive; the list
        // starts below it.
        KestrinCachedNotice { id: cachedNotice; floating: true; shown: vm.fromCache }

        ListView {
            id: list
            objectName: "auditList"
            anchors.top: cachedNotice.visible ? cachedNotice.bottom : parent.top
            anchors.topMargin: cachedNotice.visible ? KestrinTheme.spacing.s : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: !vm.loading && vm.error === "" && !vm.empty
            clip: true
            spacing: KestrinTheme.spacing.s
            model: vm.entries
            ScrollBar.vertical: ScrollBar {}

            delegate: AbstractButton {
                id: tile
                required property string entryId
                required property string actionText
                required property color colour
                required property string iconName
                required property string tableLabel
                required property string summary
                required property string actor
                required property string time
                objectName: "auditTile_" + entryId
                width: list.width
                implicitHeight: tileRow.implicitHeight + KestrinTheme.spacing.m * 2
                onClicked: vm.openEntry(entryId)
                background: Rectangle {
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color
                }
                contentItem: RowLayout {
                    id: tileRow
                    spacing: KestrinTheme.spacing.m
                    AuditActionBox {
                        Layout.leftMargin: KestrinTheme.spacing.m
                        Layout.alignment: Qt.AlignVCenter
                        accent: tile.colour
                        iconName: tile.iconName
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: KestrinTheme.spacing.s
                            KestrinChip {
                                kind: KestrinChips.Status
                                text: tile.actionText
                                accent: tile.colour
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tile.tableLabel
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: KestrinTheme.text.titleSmall.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: tile.summary !== ""
                            text: tile.summary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: tile.actor
                            elide: Text.ElideRight
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textMuted
                        }
                    }
                    ColumnLayout {
                        Layout.rightMargin: KestrinTheme.spacing.s
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignRight
                            visible: tile.time !== ""
                            text: tile.time
                            font: KestrinTheme.text.labelSmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        KestrinIcon {
                            Layout.alignment: Qt.AlignRight
                            name: "chevron_right"
                            color: KestrinTheme.adaptive.textMuted
                        }
                    }
                }
            }
        }
    }
}
