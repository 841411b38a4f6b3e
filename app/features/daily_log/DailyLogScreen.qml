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

    // The most of the screen is made in the background.
    KestrinScreenContent {
        id: content
        objectName: "dailyLogContent"
        document: Qt.resolvedUrl("DailyLogContent.qml")
        viewModel: vm
    }
}
