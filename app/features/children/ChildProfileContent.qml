import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Children

// What a child's profile shows once the child is there: the header that
// scrolls away with the content, the tab bar (Details, Family) that stays at
// the top once the header has gone, and the tab chosen. The screen makes it
// in the background as it opens (its documents compiled off the GUI thread,
// its items made between frames), so that the profile's opening draws no
// long frame.
Item {
    id: page

    required property ChildProfileViewModel vm
    // Whether the Family tab has been chosen (its content then kept).
    property bool familyMade: false

    // A link followed, the back button, the edit button.
    signal openRequested(string location, var extra)
    signal backRequested()
    signal editRequested()

    Connections {
        target: page.vm
        function onCurrentTabChanged() {
            if (page.vm.currentTab === 1)
                page.familyMade = true;
        }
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
                vm: page.vm
                onBackClicked: page.backRequested()
                onEditClicked: page.editRequested()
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
                vm: page.vm
                onOpenLocation: (location, extra) => page.openRequested(location, extra)
            }
            // The Family tab (its family read from the backend) is made the
            // first time it is chosen, and kept from then on.
            Loader {
                objectName: "familyTabLoader"
                width: parent.width
                visible: vm.currentTab === 1
                active: page.familyMade || vm.currentTab === 1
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
                        onOpenLocation: (location, extra) => page.openRequested(location, extra)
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
}
