import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The open invoices whose due day has begun, with what they still owe in
// all, grouped by how long they are overdue; a tap opens the invoice.
KestrinScaffold {
    id: screen
    objectName: "overdueScreen"
    title: qsTr("Overdue")

    OverdueViewModel { id: vm }

    ShimmerList {
        spacing: KestrinTheme.spacing.s
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        visible: vm.state.loading
        count: 5
        itemHeight: 78
    }

    Label {
        textFormat: Text.PlainText
        objectName: "overdueError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        objectName: "overdueClear"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * KestrinTheme.spacing.xl, 420)
        visible: vm.state.hasData && !vm.state.loading && vm.count === 0
        spacing: KestrinTheme.spacing.m
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: KestrinTheme.icon.size * 4
            implicitHeight: implicitWidth
            radius: width / 2
            color: KestrinTheme.withOpacity(vm.clearColour, 0.16)
            KestrinIcon { anchors.centerIn: parent; name: "check"; color: vm.clearColour; size: KestrinTheme.icon.size * 2 }
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No overdue payments")
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("All accounts are up to date.")
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.state.hasData && !vm.state.loading && vm.count > 0
        refreshing: vm.state.refreshing
        onRefresh: vm.refresh()

        KestrinListView {
            id: list
            objectName: "overdueList"
            anchors.fill: parent
            topMargin: KestrinTheme.spacing.l
            bottomMargin: KestrinTheme.spacing.xxl
            spacing: KestrinTheme.spacing.s
            clip: true
            model: vm.rows
            header: Item {
                width: ListView.view.width
                implicitHeight: summary.implicitHeight + KestrinTheme.spacing.m
                Rectangle {
                    id: summary
                    objectName: "overdueSummary"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 720)
                    implicitHeight: summaryRow.implicitHeight + KestrinTheme.spacing.l * 2
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.withOpacity(vm.alertColour, 0.14)
                    RowLayout {
                        id: summaryRow
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.l }
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon { name: "warning"; color: vm.alertColour; size: KestrinTheme.icon.size * 1.5 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: KestrinTheme.spacing.xs
                            Label {
                                textFormat: Text.PlainText
                                objectName: "overdueTotal"
                                Layout.fillWidth: true
                                text: vm.totalText
                                font: KestrinTheme.text.headlineSmall.font
                                color: vm.alertColour
                            }
                            Label {
                                textFormat: Text.PlainText
                                objectName: "overdueCount"
                                Layout.fillWidth: true
                                text: qsTr("%n overdue accounts", "", vm.count)
                                font: KestrinTheme.text.bodyMedium.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                    }
                }
            }
            delegate: Item {
                id: slot
                required property string key
                required property bool header
                required property string title
                required property string familyLine
                required property int days
                required property string amountText
                required property color colour
                width: ListView.view.width
                implicitHeight: slot.header ? groupHeader.implicitHeight : tile.implicitHeight

                RowLayout {
                    id: groupHeader
                    visible: slot.header
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 720)
                    implicitHeight: headerLabel.implicitHeight + KestrinTheme.spacing.s
                    spacing: KestrinTheme.spacing.s
                    Rectangle { implicitWidth: KestrinTheme.spacing.s; implicitHeight: implicitWidth; radius: width / 2; color: slot.colour }
                    Label {
                        id: headerLabel
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: slot.title
                        font: KestrinTheme.text.labelLarge.font
                        color: slot.colour
                    }
                }

                ItemDelegate {
                    id: tile
                    objectName: "overdue_" + slot.key
                    visible: !slot.header
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 720)
                    padding: KestrinTheme.spacing.m
                    topInset: 0
                    bottomInset: 0
                    Accessible.name: slot.title + " " + slot.amountText
                    onClicked: screen.StackView.view.router.push(vm.detailLocation(slot.key), vm.recordFor(slot.key))
                    background: Rectangle {
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: KestrinTheme.adaptive.outlineVariant
                    }
                    contentItem: RowLayout {
                        spacing: KestrinTheme.spacing.m
                        Rectangle {
                            implicitWidth: 52
                            implicitHeight: 52
                            radius: KestrinTheme.radius.field
                            color: KestrinTheme.withOpacity(slot.colour, 0.16)
                            ColumnLayout {
                                anchors.centerIn: parent
                                spacing: 0
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.alignment: Qt.AlignHCenter
                                    text: slot.days
                                    font: KestrinTheme.text.titleMedium.font
                                    color: slot.colour
                                }
                                Label {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: qsTr("days")
                                    font: KestrinTheme.text.labelSmall.font
                                    color: slot.colour
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: KestrinTheme.spacing.xs
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: slot.title
                                elide: Text.ElideRight
                                font: KestrinTheme.text.titleSmall.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: slot.familyLine
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodySmall.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                        ColumnLayout {
                            spacing: 0
                            Label {
                                textFormat: Text.PlainText
                                objectName: "overdueAmount"
                                text: slot.amountText
                                font: KestrinTheme.text.titleSmall.font
                                color: slot.colour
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
}
