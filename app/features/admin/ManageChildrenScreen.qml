import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Manage children: the school's children with a name search and a class
// filter; a row opens the child's profile, the button adds a child.
KestrinScaffold {
    id: screen
    objectName: "manageChildrenScreen"
    title: qsTr("Manage Children")

    ManageChildrenViewModel { id: vm }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    fab: KestrinExtendedFab {
        objectName: "addChildButton"
        iconName: "person_add"
        text: qsTr("Add Child")
        onClicked: screen.StackView.view.router.push("/add-child")
    }

    ShimmerList {
        spacing: KestrinTheme.spacing.s
        objectName: "childrenLoading"
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.userLoading || (vm.hasSchool && vm.state.loading && !vm.state.hasData)
        count: 6
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        objectName: "childrenError"
        anchors.centerIn: parent
        visible: vm.userError !== "" || (vm.hasSchool && vm.state.hasError && !vm.state.hasData)
        text: qsTr("Error: %1").arg(vm.userError !== "" ? vm.userError : vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: KestrinTheme.spacing.m
        visible: vm.hasSchool && vm.state.hasData
        spacing: KestrinTheme.spacing.s

        KestrinSearchField {
            objectName: "childSearch"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(screen.width - KestrinTheme.spacing.l * 2, 720)
            placeholderText: qsTr("Search by name…")
            onSearched: text => vm.search = text
        }
        ListView {
            objectName: "classFilterChips"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(screen.width - KestrinTheme.spacing.l * 2, 720)
            Layout.preferredHeight: 34
            visible: vm.showsChips
            orientation: ListView.Horizontal
            spacing: KestrinTheme.spacing.s
            clip: true
            model: vm.classChips
            delegate: KestrinChip {
                required property string classId
                required property string label
                kind: KestrinChips.Filter
                text: label
                selected: vm.classFilter === classId
                accent: KestrinTheme.scheme.primary
                onClicked: vm.classFilter = classId
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "childCount"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(screen.width - KestrinTheme.spacing.l * 2, 720)
            text: vm.countText
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            KestrinEmptyState {
                anchors.fill: parent
                visible: list.count === 0
                icon: vm.filtered ? "search_off" : "child_care"
                title: vm.filtered ? qsTr("No children found") : qsTr("No children enrolled")
                subtitle: vm.filtered ? qsTr("Try a different name or class") : ""
            }
            ListView {
                id: list
                objectName: "childList"
                anchors.fill: parent
                clip: true
                bottomMargin: 100
                spacing: KestrinTheme.spacing.s
                model: vm.children
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: tile
                    required property string childId
                    required property string name
                    required property string initials
                    required property string photoUrl
                    required property string detail
                    required property bool allergy

                    objectName: "childAdminTile"
                    x: (list.width - width) / 2
                    width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
                    padding: KestrinTheme.spacing.m
                    onClicked: screen.StackView.view.router.push("/child/" + childId)

                    background: Rectangle {
                        radius: KestrinTheme.radius.card
                        color: tile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: tile.allergy ? KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, 0.3)
                                                   : KestrinTheme.adaptive.outlineVariant
                    }
                    contentItem: RowLayout {
                        spacing: KestrinTheme.spacing.m
                        KestrinAvatar {
                            avatarUrl: tile.photoUrl
                            initials: tile.initials
                            radius: KestrinTheme.avatar.radius * 22 / 20
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tile.name
                                elide: Text.ElideRight
                                font: KestrinTheme.text.titleMedium.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tile.detail
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodySmall.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                        KestrinChip {
                            objectName: "allergyBadge"
                            visible: tile.allergy
                            kind: KestrinChips.Status
                            iconName: "warning"
                            text: qsTr("ALLERGY")
                            accent: KestrinTheme.pieces.destructive
                        }
                        KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textMuted }
                    }
                }
            }
        }
    }
}
