import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Manage classes: the school's active classes; a row (or its menu's "Edit")
// opens the class form, "Delete" deactivates the class after a question.
KestrinScaffold {
    id: screen
    objectName: "manageClassesScreen"
    title: qsTr("Manage Classes")

    ManageClassesViewModel {
        id: vm
        onMessage: text => SnackBar.show(text)
    }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    readonly property bool listShown: vm.hasSchool && vm.state.hasData

    fab: KestrinExtendedFab {
        objectName: "addClassButton"
        visible: screen.listShown
        iconName: "add"
        text: qsTr("Add Class")
        onClicked: formSheet.openFor("")
    }

    ShimmerList {
        spacing: KestrinTheme.spacing.s
        objectName: "manageClassesLoading"
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.userLoading || (vm.hasSchool && vm.state.loading && !vm.state.hasData)
        count: 5
        itemHeight: 88
    }
    Label {
        textFormat: Text.PlainText
        objectName: "classesError"
        anchors.centerIn: parent
        visible: vm.userError !== "" || (vm.hasSchool && vm.state.hasError && !vm.state.hasData)
        text: qsTr("Error: %1").arg(vm.userError !== "" ? vm.userError : vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }
    KestrinEmptyState {
        objectName: "noClasses"
        anchors.fill: parent
        visible: screen.listShown && list.count === 0
        icon: "class"
        title: qsTr("No classes yet")
        subtitle: qsTr("Create your first class to get started")
        actionLabel: qsTr("Add Class")
        action: () => formSheet.openFor("")
    }

    KestrinListView {
        id: list
        objectName: "classList"
        anchors.fill: parent
        // Only with rows: an empty list would lie over the empty state and
        // take the clicks meant for its "Add Class".
        visible: screen.listShown && list.count > 0
        clip: true
        topMargin: KestrinTheme.spacing.m
        bottomMargin: 100
        spacing: KestrinTheme.spacing.s
        model: vm.classes

        delegate: ItemDelegate {
            id: tile
            required property string classId
            required property string name
            required property string initial
            required property color colour
            required property string childrenText
            required property string ageGroup
            required property string capacityText
            required property int childCount

            objectName: "classTile"
            x: (list.width - width) / 2
            width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
            padding: KestrinTheme.spacing.m
            onClicked: formSheet.openFor(classId)

            background: Rectangle {
                radius: KestrinTheme.radius.card
                color: tile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                border.width: KestrinTheme.divider.thickness
                border.color: KestrinTheme.adaptive.outlineVariant
            }
            contentItem: RowLayout {
                spacing: KestrinTheme.spacing.m
                Rectangle {
                    id: initialBox
                    implicitWidth: 50
                    implicitHeight: 50
                    radius: KestrinTheme.radius.field
                    color: KestrinTheme.withOpacity(tile.colour, 0.15)
                    Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: tile.initial
                        font: KestrinTheme.text.titleLarge.font
                        color: KestrinTheme.readable(tile.colour, initialBox.color, KestrinTheme.textGrounds)
                    }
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
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: chips.implicitHeight
                        // The chips only show; a tap on them is a tap on the row.
                        MouseArea {
                            anchors.fill: parent
                            z: 1
                            onClicked: formSheet.openFor(tile.classId)
                        }
                    Flow {
                        id: chips
                        width: parent.width
                        spacing: KestrinTheme.spacing.xs
                        KestrinChip { kind: KestrinChips.Status; iconName: "child_care"; text: tile.childrenText; accent: tile.colour }
                        KestrinChip {
                            kind: KestrinChips.Status
                            visible: tile.ageGroup !== ""
                            iconName: "cake"
                            text: tile.ageGroup
                            accent: KestrinTheme.accents.sky
                        }
                        KestrinChip {
                            kind: KestrinChips.Status
                            visible: tile.capacityText !== ""
                            iconName: "people"
                            text: tile.capacityText
                            accent: KestrinTheme.accents.peach
                        }
                    }
                    }
                }
                KestrinOverflowMenu {
                    objectName: "classMenu"
                    KestrinMenuEntry {
                        iconName: "edit"
                        text: qsTr("Edit")
                        onTriggered: formSheet.openFor(tile.classId)
                    }
                    KestrinMenuEntry {
                        objectName: "deleteClass"
                        iconName: "delete_outline"
                        text: qsTr("Delete")
                        destructive: true
                        onTriggered: {
                            deleteDialog.title = vm.deleteTitle(tile.name)
                            deleteDialog.text = vm.deleteText(tile.childCount)
                            const id = tile.classId
                            deleteDialog.ask(yes => { if (yes) vm.deactivate(id) })
                        }
                    }
                }
            }
        }
    }

    KestrinConfirmDialog {
        id: deleteDialog
        confirmLabel: qsTr("Delete")
        destructive: true
    }

    KestrinBottomSheet {
        id: formSheet
        property string classId
        function openFor(id) {
            formSheet.classId = id
            formSheet.show(null)
        }
        sheetContent: Component {
            ClassFormSheet {
                schoolId: vm.schoolId
                classId: formSheet.classId
            }
        }
    }
}
