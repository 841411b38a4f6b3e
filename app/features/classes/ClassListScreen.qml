import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Classes

// The root of the classes branch: every class of the school for the roles
// that see all classes, the own class's detail for other staff, or a notice
// when no class is assigned. (No "ComponentBehavior: Bound" here: the
// Loader of the own class cannot make a bound component in Qt 6.4.)
Page {
    id: screen
    objectName: "classListScreen"

    readonly property var router: StackView.view ? StackView.view.router : null

    background: Rectangle { color: KestrinTheme.page }

    ClassListViewModel { id: vm }
    // Whenever the page is shown anew, what others renamed meanwhile is read again.
    StackView.onActivated: vm.shown()
    onVisibleChanged: if (visible) vm.shown()
    KestrinCachedNotice { floating: true; shown: vm.classesState.fromCache }

    function open(location, extra) {
        if (screen.router)
            screen.router.push(location, extra)
    }

    // A full-page notice: an icon, a title and a line under it.
    component Notice: ColumnLayout {
        id: notice
        property string iconName
        property string title
        property string text
        spacing: KestrinTheme.spacing.m
        KestrinIcon {
            Layout.alignment: Qt.AlignHCenter
            name: notice.iconName
            size: KestrinTheme.icon.size * 3
            color: KestrinTheme.adaptive.textMuted
        }
        Label {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: notice.title
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: notice.text
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }

    // Loading (the user, or the classes): grey cards.
    ColumnLayout {
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.view === ClassListViewModel.Loading
                 || (vm.view === ClassListViewModel.Overview && vm.classesState.loading)
        spacing: KestrinTheme.spacing.m
        ShimmerCard {
            Layout.fillWidth: true
            visible: vm.view === ClassListViewModel.Overview
            implicitHeight: 96
        }
        ShimmerList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            count: 4
            itemHeight: 150
        }
    }

    Notice {
        objectName: "classesError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.view === ClassListViewModel.Error
                 || (vm.view === ClassListViewModel.Overview && vm.classesState.hasError && !vm.classesState.hasData)
        iconName: "error_outline"
        title: qsTr("Something went wrong")
        text: vm.view === ClassListViewModel.Error ? vm.userError : vm.classesState.error
    }

    Notice {
        objectName: "notAssigned"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.view === ClassListViewModel.NotAssigned
        iconName: "class"
        title: qsTr("No class assigned")
        text: qsTr("Ask your administrator to assign you to a class.")
    }

    Loader {
        objectName: "ownClass"
        anchors.fill: parent
        active: vm.view === ClassListViewModel.OwnClass && vm.ownClassId !== ""
        sourceComponent: ClassDetailScreen {
            classId: vm.ownClassId
            showBack: false
            router: screen.router
        }
    }

    Flickable {
        id: list
        objectName: "classCards"
        anchors.fill: parent
        visible: vm.view === ClassListViewModel.Overview && vm.classesState.hasData
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + KestrinTheme.spacing.l + KestrinTheme.spacing.xxl
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(KestrinTheme.spacing.l, (list.width - width) / 2)
            y: KestrinTheme.spacing.l
            width: Math.min(list.width - 2 * KestrinTheme.spacing.l, 880)
            spacing: KestrinTheme.spacing.m

            RowLayout {
                spacing: KestrinTheme.spacing.m
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.withOpacity(KestrinTheme.chip.accent, 0.18)
                    KestrinIcon { anchors.centerIn: parent; name: "class"; color: KestrinTheme.chip.accent }
                }
                Label {
                    text: qsTr("Classes")
                    font: KestrinTheme.text.headlineMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
            Flow {
                Layout.fillWidth: true
                Layout.bottomMargin: KestrinTheme.spacing.s
                spacing: KestrinTheme.spacing.s
                KestrinChip {
                    objectName: "schoolChip"
                    visible: vm.showsSchool
                    kind: KestrinChips.Status
                    iconName: "school"
                    text: vm.schoolName
                }
                KestrinChip {
                    objectName: "classCountChip"
                    kind: KestrinChips.Status
                    iconName: "groups"
                    text: vm.countText
                }
            }
            KestrinEmptyState {
                Layout.fillWidth: true
                Layout.preferredHeight: 320
                visible: vm.classCount === 0
                icon: "class"
                title: qsTr("No classes yet")
                subtitle: qsTr("Classes will appear here once created.")
            }

            Repeater {
                model: vm.classes
                delegate: ClassCard {
                    id: card
                    required property string classId
                    required property string badge
                    required property color colour
                    required property string ageGroup
                    required property string childrenText
                    required property string name
                    Layout.fillWidth: true
                    objectName: "classCard-" + card.classId
                    cardName: card.name
                    cardBadge: card.badge
                    cardColour: card.colour
                    cardAgeGroup: card.ageGroup
                    cardChildrenText: card.childrenText
                    logTodayColour: vm.logTodayColour
                    weeklyPlanColour: vm.weeklyPlanColour
                    onOpen: {
                        const here = screen.router ? screen.router.location : ""
                        screen.open(vm.cardLocation(card.classId, here), vm.cardShowsBack(here) ? true : undefined)
                    }
                    onLogToday: screen.open(vm.dailyLogLocation(card.classId), undefined)
                    onWeeklyPlan: screen.open(vm.weeklyPlanLocation(card.classId), undefined)
                }
            }
        }
    }
}
