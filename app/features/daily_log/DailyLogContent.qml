import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.DailyLog

// What the daily log shows under its bar: the day with its steps and
// counters, then the day's notice or the children's tiles. The screen makes
// it in the background as it opens (its documents compiled off the GUI
// thread, the first tiles made between frames), so that opening a large
// class draws no long frame.
ColumnLayout {
    id: page

    required property DailyLogViewModel vm

    visible: !vm.childrenLoading && vm.childrenError === ""
    spacing: 0

    // The header: the day between its steps, then the counters.
    Rectangle {
        objectName: "dailyLogHeader"
        Layout.fillWidth: true
        implicitHeight: headerColumn.implicitHeight + KestrinTheme.spacing.l * 2
        color: KestrinTheme.card.color

        ColumnLayout {
            id: headerColumn
            anchors.fill: parent
            anchors.margins: KestrinTheme.spacing.l
            spacing: KestrinTheme.spacing.m

            RowLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 720
                Layout.alignment: Qt.AlignHCenter
                spacing: KestrinTheme.spacing.m
                RoundButton {
                    objectName: "previousDay"
                    flat: true
                    Accessible.name: qsTr("Previous day")
                    onClicked: vm.previousDay()
                    contentItem: KestrinIcon { name: "chevron_left"; color: KestrinTheme.adaptive.textPrimary }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        textFormat: Text.PlainText
                        objectName: "dateText"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: vm.dateText
                        font: KestrinTheme.text.titleMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "dateSubline"
                        Layout.fillWidth: true
                        visible: text !== ""
                        horizontalAlignment: Text.AlignHCenter
                        text: vm.dateSubline
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                RoundButton {
                    objectName: "nextDay"
                    flat: true
                    enabled: vm.nextEnabled
                    opacity: enabled ? 1 : 0.35
                    Accessible.name: qsTr("Next day")
                    onClicked: vm.nextDay()
                    contentItem: KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textPrimary }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 720
                Layout.alignment: Qt.AlignHCenter
                spacing: KestrinTheme.spacing.s
                // The three chips are made once; only their counts follow the logs.
                Repeater {
                    model: [
                        { key: "present", icon: "check_circle", label: qsTr("Present"), colour: vm.presentColour },
                        { key: "absent", icon: "cancel", label: qsTr("Absent"), colour: vm.absentColour },
                        { key: "complete", icon: "task_alt", label: qsTr("Complete"), colour: vm.inProgressColour }
                    ]
                    delegate: Rectangle {
                        id: stat
                        required property var modelData
                        readonly property int count: modelData.key === "present" ? vm.presentCount
                                                     : modelData.key === "absent" ? vm.absentCount
                                                     : vm.completeCount
                        objectName: "stat_" + modelData.key
                        Layout.fillWidth: true
                        implicitHeight: statColumn.implicitHeight + KestrinTheme.spacing.s * 2
                        radius: KestrinTheme.radius.chip
                        color: KestrinTheme.withOpacity(modelData.colour, 0.16)
                        ColumnLayout {
                            id: statColumn
                            anchors.centerIn: parent
                            spacing: 0
                            RowLayout {
                                Layout.alignment: Qt.AlignHCenter
                                spacing: KestrinTheme.spacing.xs
                                KestrinIcon { name: stat.modelData.icon; size: 18; color: stat.modelData.colour }
                                Label {
                                    textFormat: Text.PlainText
                                    objectName: "statCount"
                                    text: stat.count + "/" + vm.total
                                    font: KestrinTheme.text.titleMedium.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.alignment: Qt.AlignHCenter
                                text: stat.modelData.label
                                font: KestrinTheme.text.labelMedium.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                    }
                }
            }
        }
    }

    // The logs shown are this machine's copy until the backend's rows arrive.
    KestrinCachedNotice { Layout.fillWidth: true; shown: vm.closedDay === 0 && vm.logsFromCache }

    // The body: a closed day's notice, the logs loading or failed, or the list.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            objectName: "closedDayNotice"
            anchors.centerIn: parent
            width: Math.min(parent.width - KestrinTheme.spacing.xl * 2, 420)
            visible: vm.closedDay !== 0
            spacing: KestrinTheme.spacing.s
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: vm.closedDayGlyph
                font.pixelSize: KestrinTheme.text.displayMedium.size
            }
            Label {
                textFormat: Text.PlainText
                objectName: "closedDayTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: vm.closedDay === 2 ? qsTr("Weekend") : qsTr("School Closed")
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: vm.closedDay === 2 ? qsTr("The school is closed on weekends.")
                                         : qsTr("The school is closed on this day. No daily logs can be recorded.")
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }

        ShimmerList {
            objectName: "logsPlaceholder"
            anchors.fill: parent
            anchors.margins: KestrinTheme.spacing.l
            visible: vm.closedDay === 0 && !vm.logsReady && vm.logsError === ""
            count: 5
            itemHeight: 72
        }

        Label {
            textFormat: Text.PlainText
            objectName: "logsError"
            anchors.centerIn: parent
            width: parent.width - KestrinTheme.spacing.xl * 2
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: vm.closedDay === 0 && vm.logsError !== ""
            text: qsTr("Error loading logs: %1").arg(vm.logsError)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }

        KestrinEmptyState {
            anchors.fill: parent
            visible: vm.closedDay === 0 && vm.logsReady && vm.total === 0
            icon: "group"
            title: qsTr("No children in this class")
            subtitle: qsTr("Add children to get started")
        }

        KestrinListView {
            id: list
            objectName: "logList"
            anchors.fill: parent
            visible: vm.closedDay === 0 && vm.logsReady && vm.total > 0
            clip: true
            model: vm.tiles
            spacing: KestrinTheme.spacing.s
            topMargin: KestrinTheme.spacing.l
            bottomMargin: KestrinTheme.spacing.l

            header: Item {
                width: list.width
                height: bar.implicitHeight + KestrinTheme.spacing.m
                Rectangle {
                    id: bar
                    objectName: vm.isToday ? "markAllBar" : "viewOnlyBanner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - KestrinTheme.spacing.l * 2, 720)
                    implicitHeight: barRow.implicitHeight + KestrinTheme.spacing.s * 2
                    radius: KestrinTheme.radius.banner
                    color: vm.isToday ? KestrinTheme.adaptive.successTint : KestrinTheme.adaptive.surfaceVariant
                    RowLayout {
                        id: barRow
                        anchors.fill: parent
                        anchors.leftMargin: KestrinTheme.spacing.m
                        anchors.rightMargin: KestrinTheme.spacing.s
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon {
                            name: vm.isToday ? "touch_app" : "visibility"
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: vm.isToday ? qsTr("Tap a child to update their log")
                                             : qsTr("View only — logs can only be edited on the day")
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        KestrinBusyButton {
                            objectName: "allPresent"
                            visible: vm.isToday
                            iconName: "done_all"
                            spinnerReplacesIcon: true
                            text: qsTr("All present")
                            busy: vm.markingAll
                            onClicked: vm.markAllPresent()
                        }
                    }
                }
            }

            delegate: Item {
                id: cell
                required property string childId
                required property string name
                required property string initials
                required property string photoUrl
                required property string subtitle
                required property string statusLabel
                required property string statusIcon
                required property color statusColour
                required property bool absent
                required property bool complete
                required property bool allergyAlert
                width: list.width
                implicitHeight: childTile.implicitHeight
                DailyLogChildTile {
                    id: childTile
                    objectName: "tile_" + cell.childId
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - KestrinTheme.spacing.l * 2, 720)
                    name: cell.name
                    initials: cell.initials
                    photoUrl: cell.photoUrl
                    subtitle: cell.subtitle
                    statusLabel: cell.statusLabel
                    statusIcon: cell.statusIcon
                    statusColour: cell.statusColour
                    absent: cell.absent
                    complete: cell.complete
                    allergyAlert: cell.allergyAlert
                    presentColour: vm.presentColour
                    absentColour: vm.absentColour
                    onClicked: vm.openChild(cell.childId)
                }
            }
        }
    }
}
