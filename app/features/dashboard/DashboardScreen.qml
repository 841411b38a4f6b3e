pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Dashboard

// The home page of every staff member: the greeting header, today's
// attendance, three live figures, the overdue banner for billing roles, quick
// actions by role and the newest notices. Pulling the page down reloads them.
KestrinScaffold {
    id: screen
    objectName: "dashboardScreen"
    showAppBar: false

    DashboardViewModel { id: vm }

    // Going to a branch switches the shell to it; pushing opens the screen
    // over the dashboard.
    function open(target, push) {
        const view = screen.StackView.view
        const router = view ? view.router : null
        if (!router || target === "")
            return
        if (push)
            router.push(target)
        else
            router.go(target)
    }

    // Whenever the page is shown anew the clock's texts are taken again and
    // the figures read again.
    StackView.onActivated: vm.shown()
    onVisibleChanged: if (visible) vm.shown()

    BusyIndicator {
        anchors.centerIn: parent
        visible: !vm.hasUser
        running: visible
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.hasUser
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "dashboardList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                width: flick.width
                spacing: KestrinTheme.spacing.l

                DashboardHeader {
                    Layout.fillWidth: true
                    vm: vm
                }

                ColumnLayout {
                    id: body
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: false
                    Layout.preferredWidth: Math.min(page.width - KestrinTheme.spacing.l * 2, 720)
                    spacing: KestrinTheme.spacing.l

                    AttendanceCard {
                        Layout.fillWidth: true
                        vm: vm
                    }

                    RowLayout {
                        id: stats
                        objectName: "statsRow"
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.m
                        Repeater {
                            model: vm.statCards
                            delegate: Item {
                                id: cell
                                required property string cardId
                                required property string iconName
                                required property string label
                                required property string value
                                required property string badge
                                required property color accent
                                required property string target
                                required property bool push
                                // Three of equal width, each as tall as the tallest.
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.fillHeight: true
                                implicitHeight: card.implicitHeight
                                KestrinStatCard {
                                    id: card
                                    objectName: "statCard_" + cell.cardId
                                    anchors.fill: parent
                                    iconName: cell.iconName
                                    label: cell.label
                                    value: cell.value
                                    badgeText: cell.badge
                                    accent: cell.accent
                                    interactive: cell.target !== ""
                                    onClicked: if (interactive) screen.open(cell.target, cell.push)
                                }
                            }
                        }
                    }

                    OverdueAlert {
                        Layout.fillWidth: true
                        visible: vm.showBilling && vm.overdueVisible
                        title: vm.overdueTitle
                        detail: vm.overdueDetail
                        accent: vm.absentColor
                        onClicked: screen.open("/billing", true)
                    }

                    // Quick actions.
                    Label {
                        Layout.fillWidth: true
                        Layout.topMargin: KestrinTheme.spacing.s
                        text: qsTr("Quick Actions")
                        font: KestrinTheme.text.titleMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Grid {
                        id: actions
                        objectName: "quickActions"
                        Layout.fillWidth: true
                        columns: vm.columnsFor(width)
                        spacing: KestrinTheme.spacing.m
                        readonly property real tileWidth: (width - spacing * (columns - 1)) / columns
                        readonly property real tileHeight: tileWidth / vm.aspectFor(columns)
                        Repeater {
                            model: vm.quickActions
                            delegate: QuickActionTile {
                                required property string actionId
                                required property string iconName
                                required property string title
                                required property string subtitle
                                required property color from
                                required property color to
                                required property string target
                                required property bool push
                                objectName: "action_" + actionId
                                width: actions.tileWidth
                                height: actions.tileHeight
                                glyph: iconName
                                heading: title
                                detail: subtitle
                                fromColor: from
                                toColor: to
                                onClicked: screen.open(target, push)
                            }
                        }
                    }

                    // Recent notices.
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: KestrinTheme.spacing.s
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Recent Notices")
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                            elide: Text.ElideRight
                        }
                        KestrinTextButton {
                            objectName: "seeAllNotices"
                            text: qsTr("See all")
                            onClicked: screen.open("/announcements", false)
                        }
                    }
                    Column {
                        objectName: "noticesShimmer"
                        Layout.fillWidth: true
                        visible: vm.noticesState.loading
                        spacing: KestrinTheme.spacing.s
                        Repeater {
                            model: 2
                            delegate: ShimmerCard { height: 72 }
                        }
                    }
                    Rectangle {
                        objectName: "noNotices"
                        Layout.fillWidth: true
                        visible: (vm.noticesState.status === AsyncState.Data || vm.noticesState.refreshing)
                                 && vm.notices.count === 0
                        implicitHeight: emptyRow.implicitHeight + KestrinTheme.spacing.xl * 2
                        radius: KestrinTheme.radius.card * 0.75
                        color: KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: KestrinTheme.adaptive.outlineVariant
                        RowLayout {
                            id: emptyRow
                            anchors.centerIn: parent
                            spacing: KestrinTheme.spacing.s
                            KestrinIcon { name: "campaign"; color: KestrinTheme.adaptive.textMuted }
                            Label {
                                text: qsTr("No announcements yet")
                                font: KestrinTheme.text.bodyMedium.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                    }
                    Column {
                        objectName: "noticeList"
                        Layout.fillWidth: true
                        visible: vm.noticesState.status === AsyncState.Data || vm.noticesState.refreshing
                        spacing: KestrinTheme.spacing.s
                        Repeater {
                            model: vm.notices
                            delegate: NoticeTile {
                                required property string noticeId
                                required property string title
                                required property string time
                                required property bool urgent
                                objectName: "notice_" + noticeId
                                width: parent ? parent.width : 0
                                heading: title
                                when: time
                                isUrgent: urgent
                                urgentColor: vm.absentColor
                            }
                        }
                    }
                }
            }
        }
    }
}
