import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.DailyLog

// One class's care logs of one day: the day with its three counters and the
// steps to the previous and next day, then one tile per child. Only today can
// be changed ("All present", the editor); other days open a read-only summary.
// Days the school does not operate show a notice instead of the list.
KestrinScaffold {
    id: screen
    objectName: "dailyLogScreen"
    title: qsTr("Daily Log")

    property string classId
    property var day
    property var childId
    readonly property DailyLogViewModel viewModel: vm

    DailyLogViewModel {
        id: vm
        classId: screen.classId
        day: screen.day
        childId: screen.childId
        onMessage: text => SnackBar.show(text)
        onViewOnlyRequested: viewOnly.show(function() {})
        onEditorRequested: childId => {
            editor.childId = childId;
            // The sheet starts to slide in at once; the kept editor is set up
            // for the child while that first frame is drawn.
            editor.showThen(content => content.openChild(childId), function() {});
        }
        onDayChanged: screen.prepareEditor()
    }

    // Only today's log is edited: its editor is made in the background once
    // the screen shows it, and kept, so that a tap opens it at once.
    function prepareEditor() {
        if (vm.isToday)
            editor.prepare();
    }
    Component.onCompleted: prepareEditor()

    // Today's log of one child; Prev and Next save and open the neighbour's.
    KestrinBottomSheet {
        id: editor
        objectName: "childLogEditorSheet"
        property string childId
        // The neighbour whose editor opens once this one has closed.
        property string stepTo
        sizing: SheetController.Draggable
        initialFraction: 0.92
        minFraction: 0.50
        maxFraction: 0.97
        keepContent: true
        sheetContent: Component {
            ChildLogEditor {
                screenViewModel: screen.viewModel
                childId: editor.childId
                onCloseRequested: editor.dismiss()
                onStepRequested: next => {
                    editor.stepTo = next;
                    editor.dismiss();
                }
            }
        }
        onClosed: {
            const next = editor.stepTo;
            editor.stepTo = "";
            if (next !== "")
                screen.viewModel.openChild(next);
        }
    }

    KestrinBottomSheet {
        id: viewOnly
        sizing: SheetController.Draggable
        initialFraction: 0.70
        minFraction: 0.40
        maxFraction: 0.95
        sheetContent: Component {
            DailyLogViewOnlySheet { vm: screen.viewModel }
        }
    }

    // Loading the children: five grey rows, no header.
    ShimmerList {
        objectName: "childrenPlaceholder"
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        visible: vm.childrenLoading
        count: 5
        itemHeight: 72
    }

    Label {
        textFormat: Text.PlainText
        objectName: "childrenError"
        anchors.centerIn: parent
        width: parent.width - KestrinTheme.spacing.xl * 2
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !vm.childrenLoading && vm.childrenError !== ""
        text: qsTr("Error loading children: %1").arg(vm.childrenError)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        id: page
        anchors.fill: parent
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
                    text: vm.closedDay === 2 ? "🏠" : "🌴"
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
}
