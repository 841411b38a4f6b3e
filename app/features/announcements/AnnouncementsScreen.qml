import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// The school's announcements: the active ones (swipe one away to clear it
// on this device), then those cleared here under "Past"; a tap opens its
// details.
KestrinScaffold {
    id: screen
    objectName: "announcementsScreen"

    title: qsTr("Announcements")

    AnnouncementsViewModel { id: vm }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }
    // Opening the list (or coming back to it) reads it again.
    StackView.onActivated: vm.shown()
    onVisibleChanged: if (visible) vm.shown()

    actions: [
        ToolButton {
            objectName: "refreshAnnouncements"
            Accessible.name: qsTr("Refresh")
            onClicked: vm.refresh()
            KestrinIcon { anchors.centerIn: parent; name: "refresh" }
        }
    ]

    fab: KestrinExtendedFab {
        objectName: "newAnnouncement"
        visible: vm.canCreate
        iconName: "add"
        text: qsTr("New")
        accent: KestrinTheme.pieces.accentFill
        contentColor: KestrinTheme.pieces.onAccentFill
        onClicked: screen.StackView.view.router.pushPage("Kestrin.Features.Announcements", "CreateAnnouncementScreen",
                                                         { classId: vm.createClassId })
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: vm.state.loading
        running: visible
    }

    ColumnLayout {
        objectName: "announcementsError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        spacing: KestrinTheme.spacing.s
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 56
            radius: KestrinTheme.radius.banner
            color: KestrinTheme.adaptive.errorTint
            KestrinIcon { anchors.centerIn: parent; name: "error_outline"; color: KestrinTheme.scheme.error }
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Error loading announcements")
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: vm.state.error
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }

    KestrinEmptyState {
        anchors.fill: parent
        visible: vm.state.hasData && vm.totalCount === 0
        icon: "campaign"
        title: qsTr("No announcements yet")
        subtitle: qsTr("Tap + to send one to parents.")
    }

    // The list (and the sheets it opens) is made in the background.
    KestrinScreenContent {
        objectName: "announcementsContent"
        document: Qt.resolvedUrl("AnnouncementsContent.qml")
        viewModel: vm
    }
}
