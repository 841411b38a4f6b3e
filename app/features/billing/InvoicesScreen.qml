import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The school's invoices of one status (or all), narrowed by a search over the
// child, the family and the fee; a tap opens the invoice.
KestrinScaffold {
    id: screen
    objectName: "invoicesScreen"
    title: qsTr("Invoices")

    InvoicesViewModel { id: vm }

    ColumnLayout {
        anchors.fill: parent
        spacing: KestrinTheme.spacing.s

        KestrinListView {
            id: pillRow
            objectName: "filterPills"
            Layout.fillWidth: true
            Layout.topMargin: KestrinTheme.spacing.m
            implicitHeight: KestrinTheme.chip.height + KestrinTheme.spacing.s
            orientation: ListView.Horizontal
            spacing: KestrinTheme.spacing.s
            leftMargin: KestrinTheme.spacing.l
            rightMargin: KestrinTheme.spacing.l
            clip: true
            model: vm.pills
            delegate: KestrinChip {
                required property string pillKey
                required property string pillLabel
                required property color pillAccent
                required property bool pillSelected
                objectName: "pill_" + pillKey
                kind: KestrinChips.Choice
                selectedStyle: KestrinChips.Filled
                // The selected pill is filled with its status's colour; its
                // label is white where white reads on it, else a deep shade
                // of that colour (white does not read on the pale ones).
                text: pillLabel
                accent: pillAccent
                selected: pillSelected
                onClicked: vm.selectFilter(pillKey)
            }
        }

        KestrinSearchField {
            objectName: "invoiceSearch"
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.spacing.l
            Layout.rightMargin: KestrinTheme.spacing.l
            placeholderText: qsTr("Search by child or family…")
            onSearched: text => vm.query = text
        }

        // The lines shown are the copy kept on this machine (the backend was
        // slow or could not be reached), until its own arrive.
        KestrinCachedNotice { Layout.fillWidth: true; shown: vm.state.fromCache }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ShimmerList {
                spacing: KestrinTheme.spacing.s
                anchors.fill: parent
                anchors.margins: KestrinTheme.spacing.l
                visible: vm.state.loading
                count: 6
                itemHeight: 80
            }

            Label {
                textFormat: Text.PlainText
                objectName: "invoicesError"
                anchors.centerIn: parent
                width: parent.width - 2 * KestrinTheme.spacing.xl
                visible: vm.state.hasError && !vm.state.hasData
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Error: %1").arg(vm.state.error)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }

            KestrinEmptyState {
                objectName: "invoicesEmpty"
                anchors.fill: parent
                visible: vm.state.hasData && !vm.state.loading && vm.count === 0
                icon: "receipt"
                title: qsTr("No invoices found")
                subtitle: qsTr("All")
            }

            KestrinPullToRefresh {
                anchors.fill: parent
                visible: vm.state.hasData && !vm.state.loading && vm.count > 0
                refreshing: vm.state.refreshing
                onRefresh: vm.refresh()

                KestrinListView {
                    id: list
                    objectName: "invoiceList"
                    anchors.fill: parent
                    topMargin: KestrinTheme.spacing.s
                    bottomMargin: KestrinTheme.spacing.xxl
                    spacing: KestrinTheme.spacing.s
                    model: vm.invoices
                    // The end of the list near: the page that follows.
                    hasMore: vm.hasMore
                    onNearEnd: Qt.callLater(vm.loadMore)
                    footer: Item {
                        width: list.width
                        height: vm.loadingMore || vm.moreError !== "" ? KestrinTheme.icon.size * 2 + 2 * KestrinTheme.spacing.l : 0
                        BusyIndicator {
                            objectName: "invoicesLoadingMore"
                            anchors.centerIn: parent
                            visible: vm.loadingMore
                            running: visible
                            implicitWidth: KestrinTheme.icon.size * 2
                            implicitHeight: implicitWidth
                        }
                        Label {
                            id: moreErrorLabel
                            objectName: "invoicesMoreError"
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: parent.width - 2 * KestrinTheme.spacing.xl
                            visible: !vm.loadingMore && vm.moreError !== ""
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: qsTr("Error: %1").arg(vm.moreError)
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    delegate: Item {
                        id: slot
                        required property string invoiceId
                        required property string childName
                        required property string amountText
                        required property color amountColour
                        required property bool amountAccented
                        required property string feeName
                        required property string statusLabel
                        required property color statusAccent
                        required property color statusBackground
                        required property string iconName
                        required property string dueLine
                        width: ListView.view.width
                        implicitHeight: tile.implicitHeight
                        InvoiceTile {
                            id: tile
                            objectName: "invoice_" + slot.invoiceId
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 720)
                            childName: slot.childName
                            amountText: slot.amountText
                            amountColour: slot.amountColour
                            amountAccented: slot.amountAccented
                            feeName: slot.feeName
                            statusLabel: slot.statusLabel
                            statusAccent: slot.statusAccent
                            statusBackground: slot.statusBackground
                            iconName: slot.iconName
                            dueLine: slot.dueLine
                            onClicked: screen.StackView.view.router.push(vm.detailLocation(slot.invoiceId),
                                                                          vm.recordFor(slot.invoiceId))
                        }
                    }
                }
            }
        }
    }
}
