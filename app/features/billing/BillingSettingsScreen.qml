import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The school's billing settings: when fees fall due, the grace period, the
// sibling discount ladder, the bank details for EFT payments and the prefix
// of the payment reference.
KestrinScaffold {
    id: screen
    objectName: "billingSettingsScreen"
    title: qsTr("Billing Settings")

    BillingSettingsViewModel {
        id: vm
        onMessage: text => SnackBar.show(text, { floating: true })
    }

    readonly property bool formShown: vm.state.hasData

    actions: [
        KestrinBusyButton {
            objectName: "saveSettingsAction"
            flat: true
            text: qsTr("Save")
            busy: vm.saving
            enabled: screen.formShown
            onClicked: vm.save()
        }
    ]

    component SectionHeader: RowLayout {
        property string iconName
        property string title
        Layout.fillWidth: true
        Layout.topMargin: KestrinTheme.spacing.m
        spacing: KestrinTheme.spacing.m
        Rectangle {
            implicitWidth: KestrinTheme.icon.size + KestrinTheme.spacing.m
            implicitHeight: implicitWidth
            radius: KestrinTheme.radius.field
            color: KestrinTheme.withOpacity(vm.accent, 0.18)
            KestrinIcon { anchors.centerIn: parent; name: parent.parent.iconName; color: vm.accent }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: parent.title
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    component SettingsCard: Rectangle {
        default property alias content: cardColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + KestrinTheme.spacing.m * 2
        radius: KestrinTheme.radius.card
        color: KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
        ColumnLayout {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.m }
            spacing: KestrinTheme.spacing.s
        }
    }

    component SettingsRow: RowLayout {
        property string title
        property string description
        default property alias control: controlSlot.data
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.m
        ColumnLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: parent.parent.title
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: parent.parent.description
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        Item {
            id: controlSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    component SettingsDivider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: KestrinTheme.divider.thickness
        color: KestrinTheme.divider.color
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: vm.state.loading
        running: visible
    }

    Label {
        textFormat: Text.PlainText
        objectName: "settingsError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    Flickable {
        id: flick
        objectName: "billingSettingsList"
        anchors.fill: parent
        visible: screen.formShown
        contentWidth: width
        contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl * 2
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: page
            x: (flick.width - width) / 2
            y: KestrinTheme.spacing.l
            width: Math.min(flick.width - KestrinTheme.spacing.l * 2, 720)
            spacing: KestrinTheme.spacing.m

            SectionHeader { iconName: "schedule"; title: qsTr("Payment Schedule") }
            SettingsCard {
                SettingsRow {
                    title: qsTr("Due Day")
                    description: qsTr("Day of month fees are due")
                    KestrinDropdownField {
                        objectName: "dueDayField"
                        width: 120
                        model: vm.dueDayChoices
                        value: vm.dueDay
                        onActivated: value => vm.dueDay = (value === undefined || value === null) ? 7 : value
                    }
                }
                SettingsDivider {}
                SettingsRow {
                    title: qsTr("Grace Period")
                    description: qsTr("Days before marking as overdue")
                    KestrinDropdownField {
                        objectName: "graceField"
                        width: 160
                        model: vm.graceChoices
                        value: vm.graceDays
                        onActivated: value => vm.graceDays = (value === undefined || value === null) ? 3 : value
                    }
                }
            }

            SectionHeader { iconName: "people"; title: qsTr("Sibling Discounts") }
            Label {
                Layout.fillWidth: true
                text: qsTr("Applied to fee templates with \"Apply sibling discount\" enabled. Children are sorted oldest-first within each family.")
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            SettingsCard {
                objectName: "ladderCard"
                Repeater {
                    model: vm.ladder
                    delegate: RowLayout {
                        id: rule
                        required property int index
                        required property string rankKey
                        required property int rank
                        required property string rankLabel
                        required property real percent
                        required property bool removable
                        objectName: "rank_" + rankKey
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.m
                        Rectangle {
                            implicitWidth: KestrinTheme.icon.size + KestrinTheme.spacing.s
                            implicitHeight: implicitWidth
                            radius: width / 2
                            color: KestrinTheme.withOpacity(vm.accent, 0.25)
                            Label {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: rule.rank
                                font: KestrinTheme.text.labelSmall.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: rule.rankLabel
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        KestrinDropdownField {
                            objectName: "percent_" + rule.rankKey
                            Layout.preferredWidth: 170
                            model: vm.discountChoices
                            value: rule.percent
                            onActivated: value => vm.setDiscount(rule.index, value)
                        }
                        ToolButton {
                            objectName: "removeRank_" + rule.rankKey
                            opacity: rule.removable ? 1 : 0
                            enabled: rule.removable
                            Accessible.name: qsTr("Remove")
                            onClicked: vm.removeRank(rule.index)
                            KestrinIcon { anchors.centerIn: parent; name: "remove_circle_outline"; color: vm.removeColour }
                        }
                    }
                }
                KestrinBusyButton {
                    objectName: "addRankButton"
                    flat: true
                    enabled: vm.canAddRank
                    iconName: "add"
                    text: qsTr("Add rank")
                    onClicked: vm.addRank()
                }
            }

            SectionHeader { iconName: "account_balance"; title: qsTr("Bank Details for EFT Payments") }
            Label {
                Layout.fillWidth: true
                text: qsTr("Shown on invoices sent to parents.")
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            SettingsCard {
                KestrinTextField {
                    objectName: "bankNameField"
                    Layout.fillWidth: true
                    label: qsTr("Bank name")
                    placeholderText: qsTr("e.g. FNB, Standard Bank")
                    text: vm.bankName
                    onTextEdited: vm.bankName = text
                }
                KestrinTextField {
                    objectName: "accountHolderField"
                    Layout.fillWidth: true
                    label: qsTr("Account holder")
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: vm.accountHolder
                    onTextEdited: vm.accountHolder = text
                }
                KestrinTextField {
                    objectName: "accountNumberField"
                    Layout.fillWidth: true
                    label: qsTr("Account number")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: vm.accountNumber
                    onTextEdited: vm.accountNumber = text
                }
                KestrinTextField {
                    objectName: "branchCodeField"
                    Layout.fillWidth: true
                    label: qsTr("Branch code")
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: vm.branchCode
                    onTextEdited: vm.branchCode = text
                }
                KestrinTextField {
                    objectName: "prefixField"
                    Layout.fillWidth: true
                    label: qsTr("Payment reference prefix")
                    placeholderText: "SCH"
                    helperText: qsTr("Parents use: PREFIX-CHILDNAME as reference")
                    text: vm.prefix
                    onTextEdited: vm.prefix = text
                }
            }

            KestrinBusyButton {
                objectName: "saveSettingsButton"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.m
                text: qsTr("Save Settings")
                busy: vm.saving
                onClicked: vm.save()
            }
        }
    }
}
