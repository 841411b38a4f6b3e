import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Incidents

// Every incident reported about one child, newest first, and the button
// that reports a new one for this child.
KestrinScaffold {
    id: screen
    objectName: "childIncidentsScreen"

    property string childId
    property string childName: "Child"
    readonly property var router: StackView.view ? StackView.view.router : null

    title: vm.title

    ChildIncidentsViewModel {
        id: vm
        childId: screen.childId
        childName: screen.childName
    }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    // Back from the report form (whatever happened there): load again.
    property bool _reportOpen: false
    StackView.onActivated: {
        if (_reportOpen) {
            _reportOpen = false
            vm.refresh()
        }
    }

    fab: KestrinExtendedFab {
        objectName: "reportIncident"
        visible: !vm.notFound
        iconName: "add"
        text: qsTr("Report Incident")
        onClicked: {
            screen._reportOpen = true
            screen.StackView.view.router.push(vm.reportLocation())
        }
    }

    ShimmerList {
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        visible: vm.state.loading
        count: 4
        itemHeight: 110
    }

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    KestrinEmptyState {
        anchors.fill: parent
        visible: vm.state.hasData && vm.count === 0
        icon: "shield"
        title: qsTr("No incidents recorded")
        subtitle: vm.emptyText
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.state.hasData && vm.count > 0
        refreshing: vm.state.refreshing
        onRefresh: vm.refresh()

        KestrinListView {
            id: list
            objectName: "incidentList"
            anchors.fill: parent
            topMargin: KestrinTheme.spacing.l
            bottomMargin: KestrinTheme.spacing.xxl * 2
            spacing: KestrinTheme.spacing.s
            clip: true
            model: vm.incidents
            delegate: Item {
                id: slot
                required property string severityLabel
                required property color severityColour
                required property bool firstAid
                required property string bodyLocation
                required property string timeText
                required property string description
                required property string actionTaken
                required property string reporterName
                required property string witnessedBy
                width: ListView.view.width
                implicitHeight: card.implicitHeight
                IncidentCard {
                    id: card
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * KestrinTheme.spacing.l, 720)
                    severityLabel: slot.severityLabel
                    severityColour: slot.severityColour
                    firstAid: slot.firstAid
                    bodyLocation: slot.bodyLocation
                    timeText: slot.timeText
                    description: slot.description
                    actionTaken: slot.actionTaken
                    reporterName: slot.reporterName
                    witnessedBy: slot.witnessedBy
                }
            }
        }
    }

    KestrinNotFound {
        anchors.fill: parent
        z: 2
        visible: vm.notFound
        router: screen.router
    }
}
