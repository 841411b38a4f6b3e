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
        KestrinListView {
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

            // The children shown are the copy kept on this machine, until the
            // backend's arrive: under the search and the classes, the list
            // starting below it.
            KestrinCachedNotice { id: cachedNotice; floating: true; shown: vm.state.fromCache }

            KestrinEmptyState {
                anchors.fill: parent
                visible: list.count === 0
                icon: vm.filtered ? "search_off" : "child_care"
                title: vm.filtered ? qsTr("No children found") : qsTr("No children enrolled")
                subtitle: vm.filtered ? qsTr("Try a different name or class") : ""
            }
            KestrinListView {
                id: list
                objectName: "childList"
                anchors.top: cachedNotice.visible ? cachedNotice.bottom : parent.top
                anchors.topMargin: cachedNotice.visible ? KestrinTheme.spacing.s : 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                bottomMargin: 100
                spacing: KestrinTheme.spacing.s
                model: vm.children

                // A school's children, a thousand or more: a row is drawn
                // flat, plain texts and rectangles placed by hand (no layouts,
                // no controls); the photo avatar and the allergy badge are
                // made only on the rows that show them.
                delegate: Item {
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

                    readonly property real pad: KestrinTheme.spacing.m
                    readonly property real vPad: KestrinTheme.spacing.s
                    readonly property real avatarRadius: KestrinTheme.avatar.radius * 22 / 20
                    readonly property real textX: pad + 2 * avatarRadius + KestrinTheme.spacing.m
                    readonly property real textRight: (badge.item ? badge.x - KestrinTheme.spacing.m : chevron.x - KestrinTheme.spacing.m)
                    readonly property real textHeight: nameText.height + 2 + detailText.height
                    readonly property real contentHeight: Math.max(2 * avatarRadius, textHeight,
                                                                   badge.item ? badge.height : 0, chevron.height)

                    implicitHeight: contentHeight + 2 * vPad

                    Accessible.role: Accessible.Button
                    Accessible.name: tile.name
                    Accessible.onPressAction: screen.StackView.view.router.push("/child/" + tile.childId)
                    // Reached with Tab and opened with Space, as a button is.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: screen.StackView.view.router.push("/child/" + tile.childId)

                    Rectangle {
                        anchors.fill: parent
                        radius: KestrinTheme.radius.card
                        color: pointer.containsMouse ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: tile.allergy ? KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, 0.3)
                                                   : KestrinTheme.adaptive.outlineVariant
                    }

                    // The initials on the avatar's circle; a child with a photo
                    // gets the avatar that loads it over the circle.
                    Rectangle {
                        x: tile.pad
                        y: (tile.height - height) / 2
                        width: 2 * tile.avatarRadius
                        height: width
                        radius: width / 2
                        color: KestrinTheme.avatar.fill
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: tile.photoUrl === "" ? tile.initials : ""
                            color: KestrinTheme.avatar.tint
                            font.family: KestrinTheme.fontFamily
                            font.pixelSize: Math.max(1, tile.avatarRadius * 0.55)
                            font.weight: Font.Bold
                        }
                    }
                    Loader {
                        active: tile.photoUrl !== ""
                        x: tile.pad
                        y: (tile.height - height) / 2
                        sourceComponent: KestrinAvatar {
                            avatarUrl: tile.photoUrl
                            initials: tile.initials
                            radius: tile.avatarRadius
                        }
                    }

                    Text {
                        id: nameText
                        x: tile.textX
                        y: (tile.height - tile.textHeight) / 2
                        width: Math.max(0, tile.textRight - x)
                        textFormat: Text.PlainText
                        text: tile.name
                        elide: Text.ElideRight
                        font: KestrinTheme.text.titleMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Text {
                        id: detailText
                        x: tile.textX
                        y: nameText.y + nameText.height + 2
                        width: Math.max(0, tile.textRight - x)
                        textFormat: Text.PlainText
                        text: tile.detail
                        elide: Text.ElideRight
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }

                    // A severe or anaphylactic allergy: the red badge.
                    Loader {
                        id: badge
                        active: tile.allergy
                        x: chevron.x - KestrinTheme.spacing.m - width
                        y: (tile.height - height) / 2
                        sourceComponent: Rectangle {
                            objectName: "allergyBadge"
                            readonly property real iconSize: KestrinTheme.chip.label.size + 6
                            width: badgeIcon.width + KestrinTheme.spacing.xs + badgeText.implicitWidth
                                   + 2 * KestrinTheme.chip.paddingHorizontal
                            height: Math.max(badgeIcon.height, badgeText.implicitHeight) + 2 * KestrinTheme.chip.paddingVertical
                            radius: Math.min(KestrinTheme.chip.radius, height / 2)
                            color: KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, KestrinTheme.chip.tintOpacity)
                            Text {
                                id: badgeIcon
                                x: KestrinTheme.chip.paddingHorizontal
                                anchors.verticalCenter: parent.verticalCenter
                                text: "warning"
                                font.family: KestrinTheme.iconFontFamily
                                font.pixelSize: parent.iconSize
                                color: KestrinTheme.pieces.destructive
                            }
                            Text {
                                id: badgeText
                                x: badgeIcon.x + badgeIcon.width + KestrinTheme.spacing.xs
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("ALLERGY")
                                font.family: KestrinTheme.chip.label.font.family
                                font.pixelSize: KestrinTheme.chip.label.size
                                font.weight: Font.Bold
                                color: KestrinTheme.pieces.destructive
                            }
                        }
                    }
                    Text {
                        id: chevron
                        x: tile.width - tile.pad - width
                        y: (tile.height - height) / 2
                        text: "chevron_right"
                        font.family: KestrinTheme.iconFontFamily
                        font.pixelSize: KestrinTheme.icon.size
                        color: KestrinTheme.adaptive.textMuted
                    }

                    MouseArea {
                        id: pointer
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: screen.StackView.view.router.push("/child/" + tile.childId)
                    }
                }
            }
        }
    }
}
