import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Families

// The families of the school with a search; super admins and admins add a
// family from here. (No "ComponentBehavior: Bound": the create sheet loads
// its content by a Loader.)
KestrinScaffold {
    id: screen
    objectName: "familiesScreen"

    title: qsTr("Families")

    FamiliesViewModel { id: vm }

    // Shown anew (the branch chosen again, or back from a family's page):
    // what others changed since is read again.
    onVisibleChanged: if (visible) vm.shown()

    function openFamily(familyId) {
        const view = screen.StackView.view
        if (view && view.router)
            view.router.push(vm.familyLocation(familyId))
    }

    fab: KestrinExtendedFab {
        objectName: "addFamily"
        visible: vm.canCreate
        iconName: "add"
        text: qsTr("Add Family")
        onClicked: createSheet.show(null)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        spacing: KestrinTheme.spacing.m

        KestrinSearchField {
            objectName: "familySearch"
            Layout.fillWidth: true
            Layout.maximumWidth: 880
            Layout.alignment: Qt.AlignHCenter
            placeholderText: qsTr("Search families…")
            onSearched: (text) => vm.query = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The families shown are the copy kept on this machine, until the
            // backend's arrive: under the search, the list starting below it.
            KestrinCachedNotice { id: cachedNotice; floating: true; shown: vm.state.fromCache }

            ShimmerList {
                anchors.fill: parent
                visible: vm.state.loading
                count: 5
                itemHeight: 76
            }
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: parent.width
                visible: vm.state.hasError && !vm.state.hasData
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Error: %1").arg(vm.state.error)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinEmptyState {
                objectName: "familiesEmpty"
                anchors.fill: parent
                visible: vm.state.hasData && vm.shownCount === 0
                icon: "people"
                title: vm.query !== "" ? qsTr("No families match your search") : qsTr("No families yet")
                subtitle: vm.query === "" && vm.canCreate ? qsTr("Create a family to group children and parents together.") : ""
                actionLabel: vm.query === "" && vm.canCreate ? qsTr("Add Family") : ""
                action: vm.query === "" && vm.canCreate ? () => createSheet.show(null) : null
            }
            KestrinPullToRefresh {
                anchors.top: cachedNotice.visible ? cachedNotice.bottom : parent.top
                anchors.topMargin: cachedNotice.visible ? KestrinTheme.spacing.s : 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: vm.state.hasData && vm.shownCount > 0
                refreshing: vm.state.refreshing
                onRefresh: vm.refresh()

                KestrinListView {
                    id: list
                    objectName: "familyList"
                    anchors.fill: parent
                    clip: true
                    spacing: KestrinTheme.spacing.s
                    bottomMargin: KestrinTheme.spacing.xxl * 2
                    model: vm.families
                    delegate: ItemDelegate {
                        id: card
                        required property string familyId
                        required property string initial
                        required property string name
                        required property string debtorCode
                        required property string countsText
                        objectName: "familyCard-" + familyId
                        width: Math.min(ListView.view.width, 880)
                        x: (ListView.view.width - width) / 2
                        padding: KestrinTheme.spacing.m
                        onClicked: screen.openFamily(card.familyId)
                        background: Rectangle {
                            radius: KestrinTheme.radius.card
                            color: card.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                            border.width: KestrinTheme.divider.thickness
                            border.color: KestrinTheme.adaptive.outlineVariant
                        }
                        contentItem: RowLayout {
                            spacing: KestrinTheme.spacing.m
                            Rectangle {
                                implicitWidth: 48
                                implicitHeight: 48
                                radius: KestrinTheme.radius.card
                                color: KestrinTheme.withOpacity(vm.checkColour, 0.2)
                                Label {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: card.initial
                                    font: KestrinTheme.text.titleLarge.font
                                    color: vm.checkColour
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: KestrinTheme.spacing.xs
                                RowLayout {
                                    spacing: KestrinTheme.spacing.s
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: card.name
                                        elide: Text.ElideRight
                                        font: KestrinTheme.text.titleMedium.font
                                        color: KestrinTheme.adaptive.textPrimary
                                    }
                                    KestrinChip {
                                        visible: card.debtorCode !== ""
                                        kind: KestrinChips.Status
                                        text: "#" + card.debtorCode
                                    }
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    text: card.countsText
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                            }
                            KestrinIcon { name: "check_circle"; color: vm.checkColour }
                        }
                    }
                }
            }
        }
    }

    KestrinBottomSheet {
        id: createSheet
        objectName: "createFamilySheet"
        sheetContent: Component {
            CreateFamilySheet {
                onCreated: (familyId) => screen.openFamily(familyId)
            }
        }
    }
}
