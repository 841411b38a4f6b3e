import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Staff management: invite codes (generate, e-mail, copy, revoke) and the
// current staff (role, class and access), for the signed-in user's school.
KestrinScaffold {
    id: screen
    objectName: "staffInviteScreen"
    title: qsTr("Staff Management")

    StaffInviteViewModel { id: vm }

    ShimmerList {
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.loading
        count: 3
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !vm.loading && vm.error !== ""
        text: qsTr("Error: %1").arg(vm.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        objectName: "noSchoolAssigned"
        anchors.centerIn: parent
        visible: !vm.loading && vm.error === "" && !vm.hasSchool
        text: qsTr("No school assigned")
        font: KestrinTheme.text.bodyLarge.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !vm.loading && vm.hasSchool

        TabBar {
            id: tabs
            objectName: "staffTabs"
            Layout.fillWidth: true
            Material.accent: KestrinTheme.scheme.primary
            Material.background: KestrinTheme.adaptive.surface
            TabButton {
                objectName: "inviteCodesTab"
                text: qsTr("Invite Codes")
                font: KestrinTheme.text.titleSmall.font
                Material.foreground: tabs.currentIndex === 0 ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
            }
            TabButton {
                objectName: "currentStaffTab"
                text: qsTr("Current Staff")
                font: KestrinTheme.text.titleSmall.font
                Material.foreground: tabs.currentIndex === 1 ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            Loader {
                active: vm.hasSchool
                sourceComponent: InviteCodesTab { schoolId: vm.schoolId }
            }
            Loader {
                // The staff list loads on the tab's first visit.
                active: vm.hasSchool && (tabs.currentIndex === 1 || item !== null)
                sourceComponent: CurrentStaffTab { schoolId: vm.schoolId }
            }
        }
    }
}
