import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The staff edit sheet: a member's role and class, saved together, and the
// member's access, taken away or given back at once.
Item {
    id: root
    objectName: "staffEditSheet"

    property KestrinBottomSheet sheet
    property string schoolId
    // The listed row: roleId, role, classId, active, name, initials, avatarUrl, userId.
    property var row: ({})

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    implicitWidth: 480

    StaffEditViewModel {
        id: vm
        schoolId: root.schoolId
        roleId: root.row.roleId || ""
        memberUserId: root.row.userId || ""
        initialRole: root.row.role || ""
        initialClassId: root.row.classId || ""
        active: root.row.active === undefined ? true : root.row.active
        onMessage: text => SnackBar.show(text)
        onDone: {
            if (root.sheet)
                root.sheet.finish(true)
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        anchors.topMargin: KestrinTheme.spacing.s
        spacing: KestrinTheme.spacing.l

        RowLayout {
            spacing: KestrinTheme.spacing.m
            KestrinAvatar {
                avatarUrl: root.row.avatarUrl || ""
                initials: root.row.initials || ""
                radius: KestrinTheme.avatar.radius * 26 / 20
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.row.name || ""
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "staffStatus"
                    text: vm.active ? qsTr("Active") : qsTr("Inactive")
                    font: KestrinTheme.text.bodySmall.font
                    color: vm.active ? KestrinTheme.scheme.primary : KestrinTheme.pieces.destructive
                }
            }
        }

        Label {
            text: qsTr("Role")
            font: KestrinTheme.input.labelStyle.font
            color: KestrinTheme.input.labelStyle.color
        }
        Flow {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            Repeater {
                model: vm.roles
                delegate: KestrinChip {
                    required property string value
                    required property string label
                    required property color colour
                    objectName: "staffRole_" + value
                    text: label
                    selected: vm.role === value
                    accent: colour
                    onClicked: vm.chooseRole(value)
                }
            }
        }

        Label {
            visible: vm.showsClass
            text: qsTr("Class Assignment")
            font: KestrinTheme.input.labelStyle.font
            color: KestrinTheme.input.labelStyle.color
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: vm.showsClass && vm.classesLoading
            indeterminate: true
        }
        KestrinDropdownField {
            objectName: "staffClassField"
            Layout.fillWidth: true
            visible: vm.showsClass && !vm.classesLoading && !vm.classesFailed
            iconName: "class"
            model: vm.classChoices
            value: vm.classId
            onActivated: value => vm.chooseClass(value)
        }

        KestrinBusyButton {
            objectName: "saveStaffButton"
            Layout.fillWidth: true
            text: qsTr("Save Changes")
            busy: vm.busy
            onClicked: vm.save()
        }
        KestrinOutlinedButton {
            id: accessButton
            objectName: "staffAccessButton"
            Layout.fillWidth: true
            text: vm.active ? qsTr("Remove Access") : qsTr("Restore Access")
            tint: vm.active ? KestrinTheme.pieces.destructive : KestrinTheme.scheme.primary
            side: tint
            fill: KestrinTheme.overlay.sheetBackground
            onClicked: vm.toggleAccess()
        }
    }
}
