import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The current staff tab: the school's memberships (parents aside), active or
// not; a tap opens the edit sheet (not for a super admin).
Item {
    id: root
    objectName: "currentStaffTab"

    property string schoolId

    CurrentStaffViewModel {
        id: vm
        schoolId: root.schoolId
    }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    ShimmerList {
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.state.loading && !vm.state.hasData
        count: 3
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: vm.state.hasError && !vm.state.hasData
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }
    Label {
        objectName: "noStaff"
        anchors.centerIn: parent
        visible: vm.state.hasData && list.count === 0
        text: qsTr("No staff members yet")
        font: KestrinTheme.text.bodyLarge.font
        color: KestrinTheme.adaptive.textSecondary
    }

    KestrinListView {
        id: list
        objectName: "staffList"
        anchors.fill: parent
        clip: true
        topMargin: KestrinTheme.spacing.m
        bottomMargin: KestrinTheme.spacing.xl
        spacing: KestrinTheme.spacing.s
        model: vm.staff

        delegate: ItemDelegate {
            id: tile
            required property string roleId
            required property string role
            required property string classId
            required property string roleLabel
            required property color roleColour
            required property string className
            required property bool active
            required property string name
            required property string initials
            required property string avatarUrl
            required property bool editable
            required property string userId

            objectName: "staffTile"
            x: (list.width - width) / 2
            width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
            padding: KestrinTheme.spacing.m
            enabled: true
            hoverEnabled: editable
            onClicked: {
                if (editable)
                    editSheet.openFor({ roleId: roleId, role: role, classId: classId, active: active,
                                        name: name, initials: initials, avatarUrl: avatarUrl, userId: userId })
            }

            background: Rectangle {
                radius: KestrinTheme.radius.card
                color: tile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                border.width: KestrinTheme.divider.thickness
                border.color: KestrinTheme.adaptive.outlineVariant
            }
            contentItem: RowLayout {
                spacing: KestrinTheme.spacing.m
                KestrinAvatar {
                    avatarUrl: tile.avatarUrl
                    initials: tile.initials
                    radius: KestrinTheme.avatar.radius * 22 / 20
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: tile.name
                        elide: Text.ElideRight
                        font: KestrinTheme.text.titleMedium.font
                        color: tile.active ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textSecondary
                    }
                    RowLayout {
                        spacing: KestrinTheme.spacing.xs
                        KestrinChip {
                            kind: KestrinChips.Status
                            text: tile.roleLabel
                            accent: tile.roleColour
                        }
                        Label {
                            textFormat: Text.PlainText
                            visible: tile.className !== ""
                            text: "· " + tile.className
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "inactiveMark"
                            visible: !tile.active
                            text: "· " + qsTr("Inactive")
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.pieces.destructive
                        }
                    }
                }
                KestrinIcon {
                    visible: tile.editable
                    name: "chevron_right"
                    color: KestrinTheme.adaptive.textMuted
                }
            }
        }
    }

    KestrinBottomSheet {
        id: editSheet
        objectName: "staffEditSheetHost"
        property var row: ({})
        function openFor(r) {
            editSheet.row = r
            editSheet.show(null)
        }
        sheetContent: Component {
            StaffEditSheet {
                schoolId: root.schoolId
                row: editSheet.row
            }
        }
    }
}
