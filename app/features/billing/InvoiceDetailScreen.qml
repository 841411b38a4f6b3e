import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// One invoice as the list handed it over: amount and status, the child and
// fee, the amount breakdown and the payments with what remains; those who
// manage billing record payments and cancel a pending invoice here.
KestrinScaffold {
    id: screen
    objectName: "invoiceDetailScreen"

    property string invoiceId
    property var initial
    readonly property var router: StackView.view ? StackView.view.router : null

    title: vm.title
    showAppBar: vm.hasInvoice

    InvoiceDetailViewModel {
        id: vm
        invoiceId: screen.invoiceId
        initial: screen.initial
        onMessage: text => SnackBar.show(text, { floating: true })
    }

    BusyIndicator {
        objectName: "invoiceLoading"
        anchors.centerIn: parent
        visible: !vm.hasInvoice && !vm.notFound && vm.loadError === ""
        running: visible
    }

    Label {
        textFormat: Text.PlainText
        objectName: "invoiceError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: !vm.hasInvoice && vm.loadError !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.loadError)
        color: KestrinTheme.adaptive.textSecondary
    }

    KestrinNotFound {
        anchors.fill: parent
        visible: vm.notFound
        router: screen.router
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.hasInvoice
        refreshing: vm.paymentsState.refreshing
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "invoiceDetailList"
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

                // The amount header.
                ColumnLayout {
                    objectName: "amountHeader"
                    Layout.fillWidth: true
                    Layout.preferredWidth: page.width
                    spacing: KestrinTheme.spacing.s
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: KestrinTheme.icon.size * 3
                        implicitHeight: implicitWidth
                        radius: width / 2
                        color: KestrinTheme.withOpacity(vm.headerAccent, 0.18)
                        KestrinIcon {
                            anchors.centerIn: parent
                            name: vm.headerIcon
                            color: vm.headerAccent
                            size: KestrinTheme.icon.size * 1.5
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "headerAmount"
                        Layout.alignment: Qt.AlignHCenter
                        text: vm.amountText
                        font: KestrinTheme.text.headlineMedium.font
                        color: vm.headerAccent
                    }
                    KestrinChip {
                        objectName: "headerStatus"
                        Layout.alignment: Qt.AlignHCenter
                        kind: KestrinChips.Status
                        text: vm.statusLabel
                        accent: vm.statusAccent
                        pillColor: KestrinTheme.isDark ? null : vm.statusBackground
                        // In light, the status's colour on its own pale ground, as drawn.
                        keepInk: !KestrinTheme.isDark
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        text: vm.feeName
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }

                KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Child") }
                KestrinInfoCard {
                    Layout.fillWidth: true
                    KestrinInfoRow { iconName: "child_care"; label: qsTr("Child"); value: vm.title }
                    KestrinInfoRow { visible: vm.className !== ""; iconName: "class"; label: qsTr("Class"); value: vm.className }
                    KestrinInfoRow { visible: vm.familyName !== ""; iconName: "family_restroom"; label: qsTr("Family"); value: vm.familyName }
                    KestrinInfoRow { iconName: "receipt"; label: qsTr("Fee"); value: vm.feeName }
                    KestrinInfoRow { iconName: "event"; label: qsTr("Due date"); value: vm.dueDateText }
                    KestrinInfoRow { visible: vm.periodText !== ""; iconName: "date_range"; label: qsTr("Period"); value: vm.periodText }
                }

                KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Amount Breakdown") }
                KestrinInfoCard {
                    objectName: "amountBreakdown"
                    Layout.fillWidth: true
                    KestrinInfoRow { label: qsTr("Base amount"); value: vm.baseText }
                    KestrinInfoRow {
                        objectName: "discountRow"
                        visible: vm.hasDiscount
                        label: vm.discountLabel
                        value: vm.discountText
                        valueColor: vm.discountColour
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: KestrinTheme.divider.thickness
                        color: KestrinTheme.divider.color
                    }
                    KestrinInfoRow {
                        objectName: "totalRow"
                        label: qsTr("Total due")
                        value: vm.totalText
                        valueColor: vm.headerAccent
                        emphasis: true
                    }
                }

                KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Payment History") }
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: vm.paymentsState.loading
                    running: visible
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "paymentsError"
                    Layout.fillWidth: true
                    visible: vm.paymentsState.hasError && !vm.paymentsState.hasData
                    wrapMode: Text.WordWrap
                    text: qsTr("Error: %1").arg(vm.paymentsState.error)
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                RowLayout {
                    objectName: "noPayments"
                    Layout.fillWidth: true
                    visible: vm.paymentsState.hasData && vm.paymentCount === 0
                    spacing: KestrinTheme.spacing.s
                    KestrinIcon { name: "payments"; color: KestrinTheme.adaptive.textMuted }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("No payments recorded yet")
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textMuted
                    }
                }
                Repeater {
                    model: vm.payments
                    delegate: Rectangle {
                        id: paymentTile
                        required property string amountText
                        required property string line
                        required property string reference
                        Layout.fillWidth: true
                        implicitHeight: paymentRow.implicitHeight + KestrinTheme.spacing.m * 2
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: KestrinTheme.adaptive.outlineVariant
                        RowLayout {
                            id: paymentRow
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
                            spacing: KestrinTheme.spacing.m
                            Rectangle {
                                implicitWidth: KestrinTheme.icon.size * 1.8
                                implicitHeight: implicitWidth
                                radius: KestrinTheme.radius.field
                                color: KestrinTheme.withOpacity(vm.discountColour, 0.18)
                                KestrinIcon { anchors.centerIn: parent; name: "check"; color: vm.discountColour }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: KestrinTheme.spacing.xs
                                Label {
                                    textFormat: Text.PlainText
                                    text: paymentTile.amountText
                                    font: KestrinTheme.text.titleSmall.font
                                    color: vm.discountColour
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: paymentTile.line
                                    elide: Text.ElideRight
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    visible: paymentTile.reference !== ""
                                    text: paymentTile.reference
                                    elide: Text.ElideRight
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textMuted
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "balanceLine"
                    Layout.fillWidth: true
                    visible: vm.paymentsState.hasData && vm.paymentCount > 0
                    implicitHeight: balanceRow.implicitHeight + KestrinTheme.spacing.m * 2
                    radius: KestrinTheme.radius.field
                    color: KestrinTheme.withOpacity(vm.balanceColour, 0.14)
                    RowLayout {
                        id: balanceRow
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: vm.fullyPaid ? "check_circle" : "pending"; color: vm.balanceColour }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "balanceText"
                            Layout.fillWidth: true
                            text: vm.balanceText
                            font: KestrinTheme.text.titleSmall.font
                            color: vm.balanceColour
                        }
                    }
                }

                KestrinBusyButton {
                    objectName: "recordPaymentAction"
                    Layout.fillWidth: true
                    Layout.topMargin: KestrinTheme.spacing.m
                    visible: vm.canRecordPayment
                    iconName: "payments"
                    text: qsTr("Record Payment")
                    onClicked: paymentSheet.show((status, answered) => {
                        if (answered)
                            vm.paymentRecorded(status)
                    })
                }
                KestrinBusyButton {
                    objectName: "cancelInvoiceAction"
                    Layout.fillWidth: true
                    visible: vm.canCancel
                    outlined: true
                    accent: KestrinTheme.pieces.destructive
                    text: qsTr("Cancel Invoice")
                    onClicked: confirmCancel.ask(yes => {
                        if (yes)
                            vm.cancelInvoice()
                    })
                }
            }
        }
    }

    KestrinConfirmDialog {
        id: confirmCancel
        objectName: "confirmCancel"
        title: qsTr("Cancel Invoice")
        text: qsTr("Mark this invoice as cancelled? This cannot be undone.")
        cancelLabel: qsTr("Keep")
        confirmLabel: qsTr("Cancel Invoice")
        destructive: true
    }

    KestrinBottomSheet {
        id: paymentSheet
        objectName: "paymentSheet"
        sheetContent: Component {
            RecordPaymentSheet {
                invoiceId: vm.invoiceId
                childName: vm.title
                feeName: vm.feeName
                finalAmount: vm.finalAmount
            }
        }
    }
}
