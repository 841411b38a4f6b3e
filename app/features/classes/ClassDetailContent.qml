import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Classes

// What a class's screen shows once its children are there: the header in the
// class colour with its shortcuts, then one row per child. The screen makes
// it in the background as it opens (its documents compiled off the GUI
// thread, its items made between frames), so that opening a large class
// draws no long frame. Only the rows in sight are made: a class may have
// hundreds of children. (The header reaches the list's ids: the view makes
// it in a context of its own, which a bound component refuses.)
KestrinListView {
    id: list
    objectName: "classChildren"

    required property ClassDetailViewModel vm
    // The back button in the header (a class shown on its own page).
    property bool showBack: false

    // A shortcut or a child tapped: where it leads.
    signal openRequested(string location)
    signal backRequested()

    visible: vm.state.hasData
    spacing: KestrinTheme.spacing.s
    bottomMargin: KestrinTheme.spacing.xxl
    boundsBehavior: Flickable.StopAtBounds
    model: vm.children

    header: Column {
        id: page
        width: list.width
        spacing: KestrinTheme.spacing.l
        bottomPadding: KestrinTheme.spacing.l

        // The hero header in the class colour.
        Rectangle {
            objectName: "classHeader"
            width: parent.width
            implicitHeight: heroColumn.implicitHeight + 2 * KestrinTheme.spacing.xl
            color: vm.colour
            ColumnLayout {
                id: heroColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
                spacing: KestrinTheme.spacing.m
                RowLayout {
                    spacing: KestrinTheme.spacing.m
                    ToolButton {
                        objectName: "classBack"
                        visible: list.showBack
                        Accessible.name: qsTr("Back")
                        contentItem: KestrinIcon { name: "arrow_back"; color: vm.ink }
                        onClicked: list.backRequested()
                    }
                    Rectangle {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.withOpacity(KestrinTheme.avatar.onTint, vm.badgeOpacity)
                        Label {
                            textFormat: Text.PlainText
                            objectName: "classBadge"
                            anchors.centerIn: parent
                            text: vm.badge
                            font: KestrinTheme.text.headlineMedium.font
                            color: vm.badgeInk
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            textFormat: Text.PlainText
                            objectName: "className"
                            Layout.fillWidth: true
                            text: vm.className
                            elide: Text.ElideRight
                            font: KestrinTheme.text.headlineSmall.font
                            color: vm.ink
                        }
                        Label {
                            textFormat: Text.PlainText
                            visible: vm.ageGroup !== ""
                            text: vm.ageGroup
                            font: KestrinTheme.text.bodyMedium.font
                            color: vm.ink
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.s
                    ClassStatPill {
                        objectName: "childrenPill"
                        color: vm.pillColour
                        ink: vm.ink
                        iconName: "child_care"
                        text: vm.childrenText
                    }
                    ClassStatPill {
                        objectName: "capacityPill"
                        color: vm.pillColour
                        ink: vm.ink
                        visible: vm.capacityText !== ""
                        iconName: "event_seat"
                        text: vm.capacityText
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.m
                    KestrinFilledButton {
                        objectName: "classLogToday"
                        Layout.fillWidth: true
                        iconName: "edit_note"
                        text: qsTr("Log Today")
                        onClicked: list.openRequested(vm.dailyLogLocation())
                    }
                    KestrinTextButton {
                        id: weekly
                        objectName: "classWeeklyPlan"
                        Layout.fillWidth: true
                        text: qsTr("Weekly Plan")
                        iconName: "menu_book"
                        tint: vm.ink
                        // A pill on the class's coloured header: lighter under dark
                        // texts, dimmer under white ones.
                        background: Rectangle {
                            radius: height / 2
                            color: weekly.hovered ? vm.pillHoverColour : vm.pillColour
                        }
                        onClicked: list.openRequested(vm.weeklyPlanLocation())
                    }
                }
            }
        }

        RowLayout {
            x: KestrinTheme.spacing.l
            width: parent.width - 2 * KestrinTheme.spacing.l
            spacing: KestrinTheme.spacing.s
            Label {
                text: qsTr("Children")
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            KestrinCountBadge {
                objectName: "childrenBadge"
                count: vm.childCount
                tinted: true
            }
            Item { Layout.fillWidth: true }
        }

        KestrinEmptyState {
            objectName: "noChildren"
            width: parent.width
            height: 300
            visible: vm.childCount === 0
            icon: "child_care"
            title: qsTr("No children yet")
            subtitle: qsTr("Add children to get started")
            actionLabel: qsTr("Add Child")
            action: () => list.openRequested(vm.addChildLocation())
        }
    }

    delegate: Item {
        id: row
        required property string childId
        required property string fullName
        required property string initials
        required property string photoUrl
        required property string ageText
        required property bool allergyAlert
        width: ListView.view.width
        height: tile.height

        ItemDelegate {
            id: tile
            objectName: "childTile-" + row.childId
            x: KestrinTheme.spacing.l
            width: list.width - 2 * KestrinTheme.spacing.l
            padding: KestrinTheme.spacing.m
            onClicked: list.openRequested(vm.childLocation(row.childId))
            background: Rectangle {
                radius: KestrinTheme.radius.card
                color: tile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                border.width: row.allergyAlert ? KestrinTheme.chip.selectedBorderWidth : KestrinTheme.divider.thickness
                border.color: row.allergyAlert ? KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, 0.6)
                                                : KestrinTheme.adaptive.outlineVariant
            }
            contentItem: RowLayout {
                spacing: KestrinTheme.spacing.m
                KestrinAvatar {
                    readonly property real size: 44
                    radius: size / 2
                    avatarUrl: row.photoUrl
                    initials: row.initials
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.fullName
                        elide: Text.ElideRight
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: row.ageText
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                Rectangle {
                    visible: row.allergyAlert
                    implicitWidth: alertRow.implicitWidth + 2 * KestrinTheme.spacing.s
                    implicitHeight: alertRow.implicitHeight + KestrinTheme.spacing.xs
                    radius: height / 2
                    color: KestrinTheme.pieces.destructive
                    RowLayout {
                        id: alertRow
                        readonly property color ink: KestrinTheme.onFill(KestrinTheme.pieces.onAccent,
                                                                         KestrinTheme.pieces.destructive,
                                                                         KestrinTheme.textGrounds)
                        anchors.centerIn: parent
                        spacing: KestrinTheme.spacing.xs
                        KestrinIcon { name: "warning"; size: KestrinTheme.icon.size * 0.6; color: alertRow.ink }
                        Label {
                            text: qsTr("ALLERGY")
                            font: KestrinTheme.pieces.badge.font
                            color: alertRow.ink
                        }
                    }
                }
                KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textMuted }
            }
        }
    }
}
