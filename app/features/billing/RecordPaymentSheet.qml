import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Billing

// The sheet in which a payment against one invoice is recorded: the amount
// (the invoice's total to start with), the method, a reference and notes.
// It answers the invoice's new status once the payment is recorded.
Item {
    id: root
    objectName: "recordPaymentSheet"

    property KestrinBottomSheet sheet
    property string invoiceId
    property string childName
    property string feeName
    property real finalAmount: 0

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 480

    RecordPaymentViewModel {
        id: vm
        invoiceId: root.invoiceId
        finalAmount: root.finalAmount
        onMessage: text => SnackBar.show(text, { floating: true })
        onRecorded: status => {
            if (root.sheet)
                root.sheet.finish(status)
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.m

        Label {
            Layout.fillWidth: true
            text: qsTr("Record Payment")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.childName + " · " + root.feeName
            elide: Text.ElideRight
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "totalDue"
            Layout.fillWidth: true
            text: vm.totalText
            font: KestrinTheme.text.titleSmall.font
            color: vm.selectedColour
        }
        KestrinTextField {
            objectName: "amountField"
            Layout.fillWidth: true
            label: qsTr("Amount received")
            prefix: "R "
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: vm.amount
            errorText: vm.amountError
            onTextEdited: vm.amount = text
        }
        Flow {
            objectName: "methodChips"
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            Repeater {
                model: vm.methods
                delegate: KestrinChip {
                    required property string methodKey
                    required property string methodLabel
                    required property bool methodSelected
                    objectName: "method_" + methodKey
                    kind: KestrinChips.Choice
                    text: methodLabel
                    accent: vm.selectedColour
                    selected: methodSelected
                    onClicked: vm.selectMethod(methodKey)
                }
            }
        }
        KestrinTextField {
            objectName: "referenceField"
            Layout.fillWidth: true
            label: qsTr("Reference (optional)")
            placeholderText: qsTr("e.g. EFT reference number")
            onTextEdited: vm.reference = text
        }
        KestrinTextField {
            objectName: "notesField"
            Layout.fillWidth: true
            label: qsTr("Notes (optional)")
            onTextEdited: vm.notes = text
        }
        KestrinBusyButton {
            objectName: "recordPaymentButton"
            Layout.fillWidth: true
            text: qsTr("Record Payment")
            busy: vm.busy
            onClicked: vm.submit()
        }
    }
}
