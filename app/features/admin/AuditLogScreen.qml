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

        KestrinListView {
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

            // A list of up to thousands of rows: a tile is drawn flat, plain
            // texts and rectangles placed by hand (no layouts, no controls).
            delegate: Item {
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
                // The card leaves the scroll bar its lane.
                width: list.width - list.scrollBarLane

                readonly property real pad: KestrinTheme.spacing.m
                readonly property real gap: KestrinTheme.spacing.xs
                readonly property real boxSize: 44
                // The middle column, between the action's square and the time.
                readonly property real middleX: pad + boxSize + KestrinTheme.spacing.m
                readonly property real rightWidth: Math.max(timeText.width, chevron.width)
                readonly property real rightInset: KestrinTheme.spacing.s
                readonly property real rightX: width - rightInset - rightWidth
                readonly property real middleWidth: Math.max(0, rightX - KestrinTheme.spacing.m - middleX)
                readonly property real firstLineHeight: Math.max(actionPill.height, tableText.height)
                readonly property real middleHeight: firstLineHeight + (summary !== "" ? gap + summaryText.height : 0)
                                                     + gap + actorText.height
                readonly property real rightHeight: (time !== "" ? timeText.height + gap : 0) + chevron.height
                readonly property real middleY: (height - middleHeight) / 2
                readonly property real rightY: (height - rightHeight) / 2

                implicitHeight: Math.max(boxSize, middleHeight, rightHeight) + 2 * pad

                Accessible.role: Accessible.Button
                Accessible.name: tile.actionText + " " + tile.tableLabel
                Accessible.onPressAction: vm.openEntry(tile.entryId)
                // Reached with Tab and opened with Space, as a button is.
                activeFocusOnTab: true
                Keys.onSpacePressed: vm.openEntry(tile.entryId)

                Rectangle {
                    objectName: "auditCard"
                    anchors.fill: parent
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color
                }

                // The action's square: its colour, lightly tinted, holding its icon.
                Rectangle {
                    x: tile.pad
                    y: (tile.height - height) / 2
                    width: tile.boxSize
                    height: tile.boxSize
                    radius: KestrinTheme.radius.chip
                    color: KestrinTheme.withOpacity(tile.colour, 0.12)
                }
                Text {
                    textFormat: Text.PlainText
                    x: tile.pad + (tile.boxSize - width) / 2
                    y: (tile.height - height) / 2
                    text: tile.iconName
                    font.family: KestrinTheme.iconFontFamily
                    font.pixelSize: KestrinTheme.icon.size
                    color: tile.colour
                }

                // The action as stored, on a pill of its colour; then the table.
                Rectangle {
                    id: actionPill
                    x: tile.middleX
                    y: tile.middleY + (tile.firstLineHeight - height) / 2
                    width: (tile.actionText !== "" ? actionLabel.implicitWidth : 0) + 2 * KestrinTheme.chip.paddingHorizontal
                    height: (tile.actionText !== "" ? actionLabel.implicitHeight : 0) + 2 * KestrinTheme.chip.paddingVertical
                    radius: Math.min(KestrinTheme.chip.radius, height / 2)
                    color: KestrinTheme.withOpacity(tile.colour, KestrinTheme.chip.tintOpacity)
                    Text {
                        id: actionLabel
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: tile.actionText
                        font.family: KestrinTheme.chip.label.font.family
                        font.pixelSize: KestrinTheme.chip.label.size
                        font.weight: Font.Bold
                        color: KestrinTheme.readable(tile.colour, actionPill.color, KestrinTheme.textGrounds)
                    }
                }
                Text {
                    id: tableText
                    x: actionPill.x + actionPill.width + KestrinTheme.spacing.s
                    y: tile.middleY + (tile.firstLineHeight - height) / 2
                    width: Math.max(0, tile.middleX + tile.middleWidth - x)
                    textFormat: Text.PlainText
                    text: tile.tableLabel
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                // The summary (empty: no line), then who made the change.
                Text {
                    id: summaryText
                    x: tile.middleX
                    y: tile.middleY + tile.firstLineHeight + tile.gap
                    width: tile.middleWidth
                    textFormat: Text.PlainText
                    text: tile.summary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                Text {
                    id: actorText
                    x: tile.middleX
                    y: tile.middleY + tile.middleHeight - height
                    width: tile.middleWidth
                    textFormat: Text.PlainText
                    text: tile.actor
                    elide: Text.ElideRight
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textMuted
                }

                // At the right: the time (empty: none), the chevron.
                Text {
                    id: timeText
                    x: tile.width - tile.rightInset - width
                    y: tile.rightY
                    width: tile.time !== "" ? implicitWidth : 0
                    textFormat: Text.PlainText
                    text: tile.time
                    font: KestrinTheme.text.labelSmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                Text {
                    id: chevron
                    x: tile.width - tile.rightInset - width
                    y: tile.rightY + tile.rightHeight - height
                    text: "chevron_right"
                    font.family: KestrinTheme.iconFontFamily
                    font.pixelSize: KestrinTheme.icon.size
                    color: KestrinTheme.adaptive.textMuted
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: vm.openEntry(tile.entryId)
                }
            }
        }
    }
}
