import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The school's incident reports: today's first, the earlier days on request,
// narrowed by severity and by the child's name; a tile opens the incident's
// detail sheet, the button the report form.
KestrinScaffold {
    id: screen
    objectName: "incidentsListScreen"
    title: qsTr("Incident Reports")

    readonly property IncidentsRegisterViewModel viewModel: vm

    IncidentsRegisterViewModel {
        id: vm
        onDetailRequested: detailSheet.show(function() {})
    }
    // Back from the report form (whatever happened there): read again.
    property bool _reportOpen: false
    StackView.onActivated: {
        if (_reportOpen) {
            _reportOpen = false;
            vm.refresh();
        }
    }
    Component.onDestruction: detailSheet.dismiss()

    fab: KestrinExtendedFab {
        objectName: "newIncident"
        iconName: "add"
        text: qsTr("New Incident")
        onClicked: {
            const view = screen.StackView.view;
            if (view && view.router) {
                screen._reportOpen = true;
                view.router.push("/incident/new");
            }
        }
    }

    KestrinBottomSheet {
        id: detailSheet
        objectName: "incidentDetailSheet"
        sizing: SheetController.Draggable
        initialFraction: 0.85
        minFraction: 0.40
        maxFraction: 0.95
        sheetContent: Component {
            IncidentsRegisterDetailSheet { vm: screen.viewModel }
        }
    }

    // The signed-in user still loading, or failed to load.
    ShimmerList {
        spacing: KestrinTheme.spacing.s
        objectName: "incidentsUserLoading"
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.userLoading
        count: 3
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        objectName: "incidentsUserError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.l
        visible: vm.userError !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("Error: %1").arg(vm.userError)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        spacing: KestrinTheme.spacing.m
        visible: !vm.userLoading && vm.userError === "" && vm.hasSchool

        KestrinSearchField {
            objectName: "incidentSearch"
            Layout.fillWidth: true
            placeholderText: "Search by child name…"
            onSearched: text => vm.search = text
        }

        KestrinListView {
            objectName: "severityChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            orientation: ListView.Horizontal
            spacing: KestrinTheme.spacing.s
            clip: true
            model: vm.chips
            delegate: Item {
                id: chipCell
                required property string value
                required property string label
                required property color colour
                required property bool selected
                width: chip.implicitWidth
                height: chip.implicitHeight
                KestrinChip {
                    id: chip
                    objectName: "severityChip_" + (chipCell.value === "" ? "all" : chipCell.value)
                    kind: KestrinChips.Choice
                    text: chipCell.label
                    accent: chipCell.colour
                    tint: 0.14
                    selected: chipCell.selected
                    onClicked: vm.chooseSeverity(chipCell.value)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The rows shown are the copy kept on this machine, until the
            // backend's arrive: under the search and the chips, the list
            // starting below it.
            KestrinCachedNotice { id: cachedNotice; floating: true; shown: vm.fromCache }

            ShimmerList {
                spacing: KestrinTheme.spacing.s
                anchors.fill: parent
                visible: vm.loading
                count: 3
                itemHeight: 72
            }
            Label {
                textFormat: Text.PlainText
                objectName: "incidentsError"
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
                objectName: "incidentsEmpty"
                anchors.fill: parent
                visible: !vm.loading && vm.error === "" && vm.empty
                icon: vm.filtered ? "search_off" : "shield"
                title: vm.filtered ? qsTr("No incidents match your filter") : qsTr("All clear")
                subtitle: vm.filtered ? qsTr("Try adjusting your search or filter") : qsTr("No incidents reported")
            }

            KestrinPullToRefresh {
                objectName: "incidentsPull"
                anchors.top: cachedNotice.visible ? cachedNotice.bottom : parent.top
                anchors.topMargin: cachedNotice.visible ? KestrinTheme.spacing.s : 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: !vm.loading && vm.error === "" && !vm.empty
                onRefresh: vm.refresh()

                KestrinListView {
                    id: list
                    objectName: "incidentsList"
                    anchors.fill: parent
                    clip: true
                    spacing: KestrinTheme.spacing.s
                    bottomMargin: KestrinTheme.spacing.xl * 3
                    model: vm.items

                    delegate: Item {
                        id: line
                        required property string key
                        required property string kind
                        required property string text
                        required property string incidentId
                        required property string severityLabel
                        required property color colour
                        required property bool firstAid
                        required property string bodyLocation
                        required property string time
                        required property string childName
                        required property string involvedText
                        required property string className
                        required property string description
                        required property string reporter
                        width: list.width
                        implicitHeight: kind === "tile" ? tile.implicitHeight
                                      : kind === "header" ? header.implicitHeight + KestrinTheme.spacing.s
                                      : older.implicitHeight

                        Label {
                            id: header
                            textFormat: Text.PlainText
                            objectName: "dayHeader"
                            anchors.bottom: parent.bottom
                            visible: line.kind === "header"
                            text: line.text
                            font: KestrinTheme.pieces.sectionLabel.font
                            color: KestrinTheme.adaptive.textSecondary
                        }

                        KestrinTextButton {
                            id: older
                            objectName: "showOlder"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: line.kind === "showOlder"
                            text: line.text
                            iconName: "history"
                            tint: KestrinTheme.adaptive.textPrimary
                            onClicked: vm.showOlder()
                        }

                        AbstractButton {
                            id: tile
                            objectName: "incidentTile_" + line.incidentId
                            width: parent.width
                            visible: line.kind === "tile"
                            implicitHeight: tileColumn.implicitHeight + KestrinTheme.spacing.m * 2
                            onClicked: vm.openIncident(line.incidentId)
                            background: Rectangle {
                                radius: KestrinTheme.radius.card
                                color: KestrinTheme.card.color
                                clip: true
                                Rectangle {
                                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                                    width: 4
                                    color: line.colour
                                }
                            }
                            contentItem: ColumnLayout {
                                id: tileColumn
                                spacing: KestrinTheme.spacing.xs
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: KestrinTheme.spacing.m
                                    Layout.rightMargin: KestrinTheme.spacing.m
                                    spacing: KestrinTheme.spacing.s
                                    KestrinChip {
                                        kind: KestrinChips.Status
                                        text: line.severityLabel
                                        accent: line.colour
                                    }
                                    KestrinChip {
                                        visible: line.firstAid
                                        kind: KestrinChips.Status
                                        iconName: "medical_services"
                                        text: "First Aid"
                                        accent: line.colour
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        visible: line.bodyLocation !== ""
                                        text: line.bodyLocation
                                        font: KestrinTheme.text.bodySmall.font
                                        color: KestrinTheme.adaptive.textSecondary
                                    }
                                    Item { Layout.fillWidth: true }
                                    Label {
                                        textFormat: Text.PlainText
                                        text: line.time
                                        font: KestrinTheme.text.labelMedium.font
                                        color: KestrinTheme.adaptive.textSecondary
                                    }
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: KestrinTheme.spacing.m
                                    spacing: KestrinTheme.spacing.s
                                    Label {
                                        textFormat: Text.PlainText
                                        text: line.childName
                                        font: KestrinTheme.text.titleSmall.font
                                        color: KestrinTheme.adaptive.textPrimary
                                    }
                                    KestrinChip {
                                        visible: line.involvedText !== ""
                                        kind: KestrinChips.Status
                                        text: line.involvedText
                                    }
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.leftMargin: KestrinTheme.spacing.m
                                    visible: line.className !== ""
                                    text: line.className
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    Layout.leftMargin: KestrinTheme.spacing.m
                                    Layout.rightMargin: KestrinTheme.spacing.m
                                    text: line.description
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: KestrinTheme.text.bodyMedium.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                                RowLayout {
                                    Layout.leftMargin: KestrinTheme.spacing.m
                                    spacing: KestrinTheme.spacing.xs
                                    KestrinIcon { name: "person"; size: 16; color: KestrinTheme.adaptive.textMuted }
                                    Label {
                                        textFormat: Text.PlainText
                                        text: line.reporter
                                        font: KestrinTheme.text.bodySmall.font
                                        color: KestrinTheme.adaptive.textSecondary
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
