import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// One month's invoices: the billing month with its due date, the active fee
// templates to bill, what a generation will do, and once done how many
// invoices it made, with the way to them.
KestrinScaffold {
    id: screen
    objectName: "generateInvoicesScreen"
    title: qsTr("Generate Invoices")

    GenerateInvoicesViewModel {
        id: vm
        onMessage: text => SnackBar.show(text, { floating: true })
    }

    component StepHeader: RowLayout {
        property string number
        property string title
        Layout.fillWidth: true
        Layout.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.m
        Rectangle {
            implicitWidth: KestrinTheme.icon.size + KestrinTheme.spacing.xs
            implicitHeight: implicitWidth
            radius: width / 2
            color: vm.accent
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: parent.parent.number
                font: KestrinTheme.text.labelLarge.font
                color: KestrinTheme.onFill(KestrinTheme.pieces.onAccent, vm.accent, KestrinTheme.textGrounds)
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: parent.title
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    component SectionLabel: Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.topMargin: KestrinTheme.spacing.xs
        font: KestrinTheme.text.labelSmall.font
        color: KestrinTheme.adaptive.textSecondary
    }

    component TemplateCheckTile: ItemDelegate {
        id: tile
        required property string templateId
        required property string name
        required property string line
        required property string iconName
        required property bool ticked
        objectName: "check_" + templateId
        Layout.fillWidth: true
        padding: KestrinTheme.spacing.s
        topInset: 0
        bottomInset: 0
        Accessible.name: tile.name
        Accessible.checked: tile.ticked
        onClicked: vm.setChecked(tile.templateId, !tile.ticked)
        background: Rectangle {
            radius: KestrinTheme.radius.card
            color: tile.ticked ? KestrinTheme.withOpacity(vm.accent, 0.12) : KestrinTheme.card.color
            border.width: KestrinTheme.divider.thickness * (tile.ticked ? 2 : 1)
            border.color: tile.ticked ? vm.accent : KestrinTheme.adaptive.outlineVariant
        }
        contentItem: RowLayout {
            spacing: KestrinTheme.spacing.m
            CheckBox {
                objectName: "checkBox"
                checked: tile.ticked
                palette.highlight: vm.accent
                onToggled: vm.setChecked(tile.templateId, checked)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.name
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.line
                    elide: Text.ElideRight
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            Rectangle {
                implicitWidth: KestrinTheme.icon.size * 2
                implicitHeight: implicitWidth
                radius: KestrinTheme.radius.field
                color: KestrinTheme.withOpacity(vm.accent, 0.15)
                KestrinIcon { anchors.centerIn: parent; name: tile.iconName; color: vm.accent }
            }
        }
    }

    component Banner: Rectangle {
        property string iconName
        property alias text: bannerText.text
        property color tint
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + KestrinTheme.spacing.m * 2
        radius: KestrinTheme.radius.card
        color: KestrinTheme.withOpacity(tint, 0.18)
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.withOpacity(tint, 0.6)
        RowLayout {
            id: bannerRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
            spacing: KestrinTheme.spacing.m
            KestrinIcon { name: parent.parent.iconName; color: KestrinTheme.adaptive.textPrimary }
            Label {
                id: bannerText
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }
    }

    ShimmerList {
        spacing: KestrinTheme.spacing.s
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        visible: vm.state.loading
        count: 5
        itemHeight: 72
    }

    Label {
        textFormat: Text.PlainText
        objectName: "generateError"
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
        objectName: "generateList"
        anchors.fill: parent
        visible: vm.state.hasData && !vm.state.loading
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

            StepHeader { number: "1"; title: qsTr("Billing Period") }
            ItemDelegate {
                objectName: "periodCard"
                Layout.fillWidth: true
                padding: KestrinTheme.spacing.m
                topInset: 0
                bottomInset: 0
                onClicked: periodPicker.open()
                background: Rectangle {
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color
                    border.width: KestrinTheme.divider.thickness
                    border.color: KestrinTheme.adaptive.outlineVariant
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "calendar_month"; color: vm.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            textFormat: Text.PlainText
                            objectName: "periodText"
                            Layout.fillWidth: true
                            text: vm.periodText
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "dueDateText"
                            Layout.fillWidth: true
                            text: vm.dueDateText
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                    KestrinIcon { name: "edit_calendar"; color: KestrinTheme.adaptive.textMuted }
                }
            }

            StepHeader { number: "2"; title: qsTr("Fee Templates") }
            SectionLabel { visible: vm.tuitionCount > 0; text: vm.tuitionTitle.toUpperCase() }
            Repeater {
                model: vm.tuition
                delegate: TemplateCheckTile {}
            }
            SectionLabel { visible: vm.otherCount > 0; text: vm.otherTitle.toUpperCase() }
            Repeater {
                model: vm.others
                delegate: TemplateCheckTile {}
            }
            Label {
                objectName: "noActiveTemplates"
                Layout.fillWidth: true
                visible: vm.tuitionCount + vm.otherCount === 0
                text: qsTr("No active fee templates found. Create fee templates in Billing Settings first.")
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }

            Banner {
                objectName: "previewBanner"
                visible: !vm.hasResult
                iconName: "info"
                tint: vm.infoColour
                text: vm.previewText
            }
            Banner {
                objectName: "resultBanner"
                visible: vm.hasResult
                iconName: "check_circle"
                tint: vm.accent
                text: vm.resultText
            }

            KestrinBusyButton {
                objectName: "generateButton"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.s
                iconName: "receipt"
                text: qsTr("Generate Invoices")
                busyText: qsTr("Generating…")
                busy: vm.generating
                enabled: vm.canGenerate
                onClicked: confirmGenerate.ask(yes => {
                    if (yes)
                        vm.generate()
                })
            }
            KestrinBusyButton {
                objectName: "viewInvoicesButton"
                Layout.fillWidth: true
                visible: vm.hasResult
                outlined: true
                text: qsTr("View Invoices")
                // In place of this screen: Back returns to what opened it.
                onClicked: screen.StackView.view.router.replace("/billing/invoices")
            }
        }
    }

    KestrinConfirmDialog {
        id: confirmGenerate
        objectName: "confirmGenerate"
        title: qsTr("Generate Invoices")
        text: vm.question
        confirmLabel: qsTr("Generate")
    }

    KestrinDatePicker {
        id: periodPicker
        objectName: "periodPicker"
        firstDate: vm.pickerFirst
        lastDate: vm.pickerLast
        initialDate: vm.period
        selectableDay: vm.firstDayOnly
        helpText: qsTr("Select billing month")
        fieldLabel: qsTr("Month/Year")
        onPicked: date => vm.pickPeriod(date)
    }
}
