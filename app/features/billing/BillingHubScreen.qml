import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The entry of billing: the outstanding and overdue totals, the actions of
// those who manage billing, and the screens the user's role may open.
KestrinScaffold {
    id: screen
    objectName: "billingHubScreen"
    title: qsTr("Billing")

    BillingHubViewModel { id: vm }

    function open(location) { screen.StackView.view.router.push(location) }

    KestrinPullToRefresh {
        anchors.fill: parent
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "billingHubList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl * 2
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                x: (flick.width - width) / 2
                y: KestrinTheme.spacing.l
                width: Math.min(flick.width - KestrinTheme.spacing.l * 2, 720)
                spacing: KestrinTheme.spacing.m

                RowLayout {
                    objectName: "summaryShimmer"
                    Layout.fillWidth: true
                    visible: vm.summaryState.loading
                    spacing: KestrinTheme.spacing.m
                    ShimmerCard { Layout.fillWidth: true; implicitHeight: 110; cornerRadius: KestrinTheme.radius.card }
                    ShimmerCard { Layout.fillWidth: true; implicitHeight: 110; cornerRadius: KestrinTheme.radius.card }
                }
                RowLayout {
                    objectName: "summaryCards"
                    Layout.fillWidth: true
                    visible: vm.summaryState.hasData && !vm.summaryState.loading && !vm.summaryState.hasError
                    spacing: KestrinTheme.spacing.m
                    BillingSummaryCard {
                        objectName: "outstandingCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        iconName: "account_balance_wallet"
                        label: qsTr("Outstanding")
                        value: vm.outstandingText
                        accent: vm.outstandingAccent
                    }
                    BillingSummaryCard {
                        objectName: "overdueCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        iconName: "warning"
                        label: qsTr("Overdue")
                        value: vm.overdueAmountText
                        subtitle: qsTr("%n accounts", "", vm.overdueCount)
                        accent: vm.overdueAccent
                    }
                }

                KestrinSectionLabel {
                    Layout.fillWidth: true
                    Layout.topMargin: KestrinTheme.spacing.s
                    visible: vm.showsActions
                    text: qsTr("Actions")
                }
                RowLayout {
                    objectName: "actions"
                    Layout.fillWidth: true
                    visible: vm.showsActions
                    spacing: KestrinTheme.spacing.m
                    BillingActionButton {
                        objectName: "generateAction"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "receipt_long"
                        label: qsTr("Generate\nInvoices")
                        accent: vm.generateAccent
                        onClicked: screen.open("/billing/generate")
                    }
                    BillingActionButton {
                        objectName: "overdueAction"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "warning"
                        label: qsTr("View\nOverdue")
                        accent: vm.overdueAccent
                        count: vm.overdueBadge
                        onClicked: screen.open("/billing/overdue")
                    }
                    BillingActionButton {
                        objectName: "invoicesAction"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        iconName: "receipt"
                        label: qsTr("View\nInvoices")
                        accent: vm.invoicesAccent
                        onClicked: screen.open("/billing/invoices")
                    }
                }

                KestrinSectionLabel {
                    Layout.fillWidth: true
                    Layout.topMargin: KestrinTheme.spacing.s
                    text: qsTr("Manage")
                }
                KestrinNavTile {
                    objectName: "invoicesTile"
                    Layout.fillWidth: true
                    iconName: "receipt"
                    title: qsTr("Invoices")
                    subtitle: qsTr("View and manage all fee assignments")
                    accent: vm.invoicesAccent
                    onClicked: screen.open("/billing/invoices")
                }
                KestrinNavTile {
                    objectName: "overdueTile"
                    Layout.fillWidth: true
                    visible: vm.showsOverdueTile
                    iconName: "warning"
                    title: qsTr("Overdue")
                    subtitle: qsTr("Children with outstanding payments")
                    accent: vm.overdueAccent
                    count: vm.overdueBadge
                    onClicked: screen.open("/billing/overdue")
                }

                KestrinSectionLabel {
                    Layout.fillWidth: true
                    Layout.topMargin: KestrinTheme.spacing.s
                    visible: vm.showsFeeStructure
                    text: qsTr("Fee Structure")
                }
                KestrinNavTile {
                    objectName: "templatesTile"
                    Layout.fillWidth: true
                    visible: vm.showsFeeStructure
                    iconName: "price_change"
                    title: qsTr("Fee Templates")
                    subtitle: qsTr("Create and manage recurring fee definitions")
                    accent: vm.templatesAccent
                    onClicked: screen.open("/billing/templates")
                }
                KestrinNavTile {
                    objectName: "settingsTile"
                    Layout.fillWidth: true
                    visible: vm.showsFeeStructure
                    iconName: "settings"
                    title: qsTr("Billing Settings")
                    subtitle: qsTr("Due dates, bank details, sibling discounts")
                    accent: KestrinTheme.adaptive.textSecondary
                    onClicked: screen.open("/billing/settings")
                }
            }
        }
    }
}
