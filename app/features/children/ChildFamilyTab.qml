import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The Family tab of the child profile: the child's family, or the notice
// that it has none.
Item {
    id: tab

    property string childId
    property string familyId
    property string firstName
    property string lastName
    property bool canEdit: false
    signal openLocation(string location, var extra)

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.xl

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        spacing: KestrinTheme.spacing.m

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: tab.familyId === ""
            implicitWidth: 72
            implicitHeight: 72
            radius: width / 2
            color: KestrinTheme.emptyState.circle
            KestrinIcon {
                anchors.centerIn: parent
                name: "family_restroom"
                size: KestrinTheme.icon.size * 1.6
                color: KestrinTheme.chip.accent
            }
        }
        Label {
            objectName: "noFamilyTitle"
            Layout.alignment: Qt.AlignHCenter
            visible: tab.familyId === ""
            text: qsTr("No family linked")
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            visible: tab.familyId === ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("%1 is not linked to a family yet.").arg(tab.firstName)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinBusyButton {
            objectName: "viewFamily"
            Layout.alignment: Qt.AlignHCenter
            visible: tab.familyId !== ""
            flat: true
            text: qsTr("View Full Family Profile")
            iconName: "people"
            onClicked: tab.openLocation("/families/" + encodeURIComponent(tab.familyId), undefined)
        }
    }
}
