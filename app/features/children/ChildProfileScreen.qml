import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Children

// One child: the header scrolls away with the content, the tab bar (Details,
// Family) stays at the top once the header has gone. The tab chosen stays
// while the child reloads after an edit or a new photo.
Page {
    id: screen
    objectName: "childProfileScreen"

    property string childId
    // Whether the Family tab has been chosen (its content then kept).
    property bool familyMade: false
    readonly property var router: StackView.view ? StackView.view.router : null

    background: Rectangle { color: KestrinTheme.page }

    ChildProfileViewModel {
        id: vm
        childId: screen.childId
    }

    Connections {
        target: vm
        function onCurrentTabChanged() {
            if (vm.currentTab === 1)
                screen.familyMade = true;
        }
    }

    function open(location, extra) {
        if (screen.router)
            screen.router.push(location, extra)
    }

    BusyIndicator {
        objectName: "childLoading"
        anchors.centerIn: parent
        running: visible
        visible: vm.state.loading && !vm.notFound
        Material.accent: vm.accentColour
    }

    Label {
        textFormat: Text.PlainText
        objectName: "childError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData && !vm.notFound
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    Flickable {
        id: flick
        objectName: "childProfileFlick"
        anchors.fill: parent
        visible: vm.state.hasData
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: flick.width

            ChildProfileHeader {
                id: header
                width: parent.width
                vm: vm
                onBackClicked: if (screen.router) screen.router.pop()
                onEditClicked: editSheet.show(null)
            }
            // Where the tab bar stands while the header is in sight.
            Item {
                width: parent.width
                height: tabs.height
            }
            ChildDetailsTab {
                objectName: "detailsTab"
                width: parent.width
                visible: vm.currentTab === 0
                vm: vm
                onOpenLocation: (location, extra) => screen.open(location, extra)
            }
            // The Family tab (its family read from the backend) is made the
            // first time it is chosen, and kept from then on.
            Loader {
                objectName: "familyTabLoader"
                width: parent.width
                visible: vm.currentTab === 1
                active: screen.familyMade || vm.currentTab === 1
                sourceComponent: Component {
                    ChildFamilyTab {
                        objectName: "familyTab"
                        childId: vm.childId
                        familyId: vm.familyId
                        firstName: vm.firstName
                        lastName: vm.lastName
                        initials: vm.initials
                        photoUrl: vm.photoUrl
                        ageText: vm.ageText
                        canEdit: vm.canEdit
                        accent: vm.accentColour
                        onOpenLocation: (location, extra) => screen.open(location, extra)
                    }
                }
            }
        }
    }

    TabBar {
        id: tabs
        objectName: "childTabs"
        visible: flick.visible
        z: 1
        width: parent.width
        y: Math.max(0, header.height - flick.contentY)
        currentIndex: vm.currentTab
        onCurrentIndexChanged: vm.currentTab = currentIndex
        background: Rectangle {
            color: KestrinTheme.page
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: KestrinTheme.divider.thickness
                color: KestrinTheme.divider.color
            }
            Rectangle {
                x: tabs.currentItem ? tabs.currentItem.x : 0
                width: tabs.currentItem ? tabs.currentItem.width : 0
                anchors.bottom: parent.bottom
                height: 3
                color: vm.accentColour
            }
        }
        component ProfileTab: TabButton {
            id: tab
            contentItem: Label {
                textFormat: Text.PlainText
                text: tab.text
                horizontalAlignment: Text.AlignHCenter
                font: KestrinTheme.text.titleSmall.font
                color: tab.checked ? vm.accentColour : KestrinTheme.adaptive.textSecondary
            }
            background: Item {}
        }
        ProfileTab { objectName: "detailsTabButton"; text: qsTr("Details") }
        ProfileTab { objectName: "familyTabButton"; text: qsTr("Family") }
    }

    KestrinBottomSheet {
        id: editSheet
        objectName: "childEditSheet"
        sheetContent: Component {
            ChildEditSheet {
                childId: vm.childId
                onSaved: (classIdWhenOpened) => vm.childSaved(classIdWhenOpened)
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
