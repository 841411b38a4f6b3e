import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// School settings: the school's details (edited in a sheet) and its
// operating days as seven weekday toggles.
KestrinScaffold {
    id: screen
    objectName: "schoolSettingsScreen"
    title: qsTr("School Settings")

    SchoolSettingsViewModel { id: vm }

    ShimmerList {
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.state.loading && !vm.state.hasData
        count: 3
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: vm.state.hasError && !vm.state.hasData
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.hasRow
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "schoolSettingsList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                x: (flick.width - width) / 2
                y: KestrinTheme.spacing.l
                width: Math.min(flick.width - KestrinTheme.spacing.l * 2, 720)
                spacing: KestrinTheme.spacing.l

                KestrinInfoCard {
                    objectName: "schoolDetailsCard"
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: "school"; color: KestrinTheme.scheme.primary }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("School Details")
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        KestrinBusyButton {
                            objectName: "editSchoolButton"
                            flat: true
                            text: qsTr("Edit")
                            onClicked: editSheet.show(null)
                        }
                    }
                    Repeater {
                        model: vm.details
                        delegate: ColumnLayout {
                            required property string iconName
                            required property string label
                            required property string value
                            Layout.fillWidth: true
                            spacing: 0
                            RowLayout {
                                spacing: KestrinTheme.spacing.m
                                KestrinIcon { name: iconName; size: 20; color: KestrinTheme.adaptive.textMuted }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label {
                                        textFormat: Text.PlainText
                                        text: label
                                        font: KestrinTheme.text.labelSmall.font
                                        color: KestrinTheme.adaptive.textMuted
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: value
                                        wrapMode: Text.Wrap
                                        font: KestrinTheme.text.bodyMedium.font
                                        color: KestrinTheme.adaptive.textPrimary
                                    }
                                }
                            }
                        }
                    }
                }

                KestrinInfoCard {
                    objectName: "operatingDaysCard"
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: "calendar_today"; color: KestrinTheme.scheme.primary }
                        ColumnLayout {
                            spacing: 0
                            Label {
                                text: qsTr("Operating Days")
                                font: KestrinTheme.text.titleMedium.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            Label {
                                text: qsTr("Days the school is open")
                                font: KestrinTheme.text.bodySmall.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                    }
                    RowLayout {
                        id: dayRow
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        Repeater {
                            model: vm.days
                            delegate: AbstractButton {
                                id: day
                                required property int weekday
                                required property string label
                                required property bool on
                                objectName: "dayToggle_" + weekday
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: dayColumn.implicitHeight + KestrinTheme.spacing.m * 2
                                Accessible.name: label
                                onClicked: vm.toggleDay(weekday)
                                background: Rectangle {
                                    radius: KestrinTheme.radius.field
                                    color: day.on ? KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.15)
                                                  : KestrinTheme.adaptive.surfaceVariant
                                    border.width: day.on ? KestrinTheme.divider.thickness * 1.5 : KestrinTheme.divider.thickness
                                    border.color: day.on ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.outlineVariant
                                    Behavior on color { ColorAnimation { duration: 150 } }
                                }
                                contentItem: ColumnLayout {
                                    id: dayColumn
                                    spacing: KestrinTheme.spacing.xs
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.alignment: Qt.AlignHCenter
                                        text: day.label
                                        font: KestrinTheme.text.labelLarge.font
                                        color: day.on ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
                                    }
                                    KestrinIcon {
                                        Layout.alignment: Qt.AlignHCenter
                                        name: day.on ? "check_circle" : "radio_button_unchecked"
                                        size: 20
                                        color: day.on ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textMuted
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "holidayInfo"
                    Layout.fillWidth: true
                    implicitHeight: infoRow.implicitHeight + KestrinTheme.spacing.l * 2
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.withOpacity(KestrinTheme.accents.sky, 0.15)
                    RowLayout {
                        id: infoRow
                        anchors { fill: parent; margins: KestrinTheme.spacing.l }
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon { Layout.alignment: Qt.AlignTop; name: "info"; color: KestrinTheme.accents.sky }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: "To add holidays and school closures, use the Calendar tab and create an event with type \"Holiday / School Closed\"."
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }
                }
            }
        }
    }

    KestrinBottomSheet {
        id: editSheet
        sheetContent: Component {
            EditSchoolSheet {
                schoolId: vm.hasRow ? vm.schoolId : ""
                name: vm.name
                address: vm.address
                phone: vm.phone
                email: vm.email
            }
        }
    }
}
