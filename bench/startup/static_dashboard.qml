import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The memory anchor of the dashboard benchmark: the headmaster's home page
// as the app draws it (the extended navigation rail, the greeting header,
// the attendance card with its ring, three figures, four quick actions and
// three notices) in the same style, fonts and window, with fixed texts and
// colours and nothing behind them.
ApplicationWindow {
    id: window
    width: 1280
    height: 820
    visible: true
    title: "Kestrin Staff"
    color: "#FAF8F4"
    Material.theme: Material.Light
    Material.accent: "#6E9E6D"
    Material.primary: "#6E9E6D"

    component Icon: Label {
        property string name
        property real size: 24
        textFormat: Text.PlainText
        text: name
        font.family: "Material Icons"
        font.pixelSize: size
        color: "#5C5A57"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    component Chip: Rectangle {
        id: chip
        property string iconName
        property string text
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: chipRow.implicitHeight + 8
        radius: height / 2
        color: "#33FFFFFF"
        border.width: 1
        border.color: "white"
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Icon { name: chip.iconName; size: 14; color: "white" }
            Label { text: chip.text; font.pixelSize: 12; font.weight: Font.Medium; color: "white" }
        }
    }

    component Stat: Rectangle {
        id: stat
        property string iconName
        property string label
        property string value
        property string badge
        property color accent
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: statColumn.implicitHeight + 32
        radius: 16
        color: "white"
        border.width: 1
        border.color: "#E4E0DA"
        ColumnLayout {
            id: statColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 8
            RowLayout {
                Rectangle {
                    implicitWidth: 36; implicitHeight: 36; radius: 10
                    color: Qt.rgba(stat.accent.r, stat.accent.g, stat.accent.b, 0.18)
                    Icon { anchors.centerIn: parent; name: stat.iconName; size: 20; color: stat.accent }
                }
                Item { Layout.fillWidth: true }
                Label { text: stat.badge; visible: text !== ""; font.pixelSize: 11; color: stat.accent }
                Icon { name: "chevron_right"; size: 18; color: "#8A8782" }
            }
            Label { text: stat.value; font.pixelSize: 28; font.weight: Font.Bold; color: "#2B2A28" }
            Label { text: stat.label; font.pixelSize: 13; color: "#5C5A57" }
        }
    }

    component Action: ItemDelegate {
        id: action
        property string glyph
        property string heading
        property string detail
        property color fromColor
        property color toColor
        padding: 12
        background: Rectangle { radius: 12; color: "white"; border.width: 1; border.color: "#E4E0DA" }
        contentItem: ColumnLayout {
            spacing: 4
            Canvas {
                implicitWidth: 40
                implicitHeight: 40
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const fill = ctx.createLinearGradient(0, 0, width, height)
                    fill.addColorStop(0, action.fromColor)
                    fill.addColorStop(1, action.toColor)
                    ctx.fillStyle = fill
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, 8, 8)
                    ctx.fill()
                }
                Icon { anchors.centerIn: parent; name: action.glyph; size: 22; color: "white" }
            }
            Item { Layout.fillHeight: true }
            Label { Layout.fillWidth: true; text: action.heading; elide: Text.ElideRight; font.pixelSize: 14; font.weight: Font.DemiBold; color: "#2B2A28" }
            Label { Layout.fillWidth: true; text: action.detail; elide: Text.ElideRight; font.pixelSize: 12; color: "#5C5A57" }
        }
    }

    component Notice: Rectangle {
        id: notice
        property string heading
        property string when
        implicitHeight: noticeRow.implicitHeight + 24
        radius: 12
        color: "white"
        border.width: 1
        border.color: "#E4E0DA"
        RowLayout {
            id: noticeRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Rectangle {
                implicitWidth: 40; implicitHeight: 40; radius: 8; color: "#33F5C430"
                Icon { anchors.centerIn: parent; name: "campaign"; size: 22; color: "#D9A21A" }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: notice.heading; elide: Text.ElideRight; font.pixelSize: 14; font.weight: Font.DemiBold; color: "#2B2A28" }
                Label { Layout.fillWidth: true; text: notice.when; font.pixelSize: 12; color: "#5C5A57" }
            }
            Icon { name: "chevron_right"; color: "#8A8782" }
        }
    }

    component Legend: RowLayout {
        id: legend
        property string label
        property string count
        property string percent
        property color dot
        Layout.fillWidth: true
        spacing: 8
        Rectangle { implicitWidth: 12; implicitHeight: 12; radius: 3; color: legend.dot }
        Label { Layout.fillWidth: true; text: legend.label; font.pixelSize: 14; color: "#5C5A57" }
        Label { text: legend.count; font.pixelSize: 14; font.weight: Font.DemiBold; color: "#2B2A28" }
        Label { Layout.preferredWidth: 44; horizontalAlignment: Text.AlignRight; text: legend.percent; font.pixelSize: 12; color: "#8A8782" }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The extended navigation rail.
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 200
            color: "white"
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: "#E4E0DA" }
            RowLayout {
                id: brand
                x: 20
                y: 16
                spacing: 10
                Rectangle { implicitWidth: 36; implicitHeight: 36; radius: 18; color: "#F5C430" }
                Label { text: "Kestrin"; font.pixelSize: 20; font.weight: Font.Bold; color: "#2B2A28" }
            }
            ListView {
                anchors { top: brand.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 8 }
                clip: true
                spacing: 4
                interactive: false
                model: ListModel {
                    ListElement { label: "Home"; iconName: "home" }
                    ListElement { label: "Classes"; iconName: "class" }
                    ListElement { label: "Calendar"; iconName: "calendar_month" }
                    ListElement { label: "Families"; iconName: "family_restroom" }
                    ListElement { label: "Notices"; iconName: "campaign" }
                    ListElement { label: "Chat"; iconName: "chat" }
                    ListElement { label: "Photos"; iconName: "photo_library" }
                    ListElement { label: "Admin"; iconName: "admin_panel_settings" }
                    ListElement { label: "Profile"; iconName: "person" }
                }
                delegate: ItemDelegate {
                    id: entry
                    required property string label
                    required property string iconName
                    required property int index
                    x: 8
                    width: ListView.view.width - 16
                    height: 48
                    topPadding: 0
                    bottomPadding: 0
                    background: Rectangle { radius: 24; color: entry.index === 0 ? "#2E6E9E6D" : "transparent" }
                    contentItem: Item {
                        RowLayout {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            spacing: 14
                            Icon { name: entry.iconName; size: 22 }
                            Label { text: entry.label; font.pixelSize: 14; font.weight: entry.index === 0 ? Font.Bold : Font.Medium; color: "#2B2A28" }
                        }
                    }
                }
            }
        }

        // The page.
        Flickable {
            id: flick
            objectName: "dashboardScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: page.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                width: flick.width
                spacing: 16

                Item {
                    Layout.fillWidth: true
                    implicitHeight: headerColumn.implicitHeight + 48
                    clip: true
                    Rectangle {
                        y: -36
                        width: parent.width
                        height: parent.height + 36
                        radius: 36
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#6E9E6D" }
                            GradientStop { position: 1; color: "#587E57" }
                        }
                    }
                    ColumnLayout {
                        id: headerColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
                        spacing: 8
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Chip { iconName: "calendar_today"; text: "Wednesday, December 16" }
                            Chip { iconName: "school"; text: "Sunflower Preschool" }
                        }
                        Label { Layout.topMargin: 8; text: "Good morning \u2600\uFE0F"; font.pixelSize: 16; font.weight: Font.DemiBold; color: "white" }
                        Label { text: "Thandi"; font.pixelSize: 32; font.weight: Font.Bold; color: "white" }
                        Label { text: "Headmaster"; font.pixelSize: 12; color: "white" }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(page.width - 32, 720)
                    spacing: 16

                    // Today's attendance.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: attendance.implicitHeight + 32
                        radius: 16
                        color: "white"
                        border.width: 1
                        border.color: "#E4E0DA"
                        ColumnLayout {
                            id: attendance
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                            spacing: 16
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Icon { name: "groups"; color: "#6E9E6D" }
                                Label { Layout.fillWidth: true; text: "Today's Attendance"; font.pixelSize: 16; font.weight: Font.DemiBold; color: "#2B2A28" }
                                Rectangle {
                                    implicitWidth: pill.implicitWidth + 16; implicitHeight: pill.implicitHeight + 6; radius: height / 2
                                    color: "#2E6E9E6D"
                                    Label { id: pill; anchors.centerIn: parent; text: "12 children"; font.pixelSize: 12; color: "#6E9E6D" }
                                }
                            }
                            RowLayout {
                                spacing: 24
                                Item {
                                    implicitWidth: 100
                                    implicitHeight: 100
                                    Canvas {
                                        anchors.fill: parent
                                        onPaint: {
                                            const ctx = getContext("2d")
                                            ctx.reset()
                                            ctx.lineWidth = 10
                                            ctx.strokeStyle = "#4DB0ACA6"
                                            ctx.beginPath(); ctx.arc(50, 50, 44, 0, 2 * Math.PI); ctx.stroke()
                                            ctx.strokeStyle = "#6E9E6D"
                                            ctx.beginPath(); ctx.arc(50, 50, 44, -Math.PI / 2, Math.PI); ctx.stroke()
                                            ctx.strokeStyle = "#D9534F"
                                            ctx.beginPath(); ctx.arc(50, 50, 44, Math.PI, 1.25 * Math.PI); ctx.stroke()
                                        }
                                    }
                                    ColumnLayout {
                                        anchors.centerIn: parent
                                        spacing: 0
                                        Label { Layout.alignment: Qt.AlignHCenter; text: "75%"; font.pixelSize: 22; font.weight: Font.Bold; color: "#2B2A28" }
                                        Label { Layout.alignment: Qt.AlignHCenter; text: "present"; font.pixelSize: 11; color: "#5C5A57" }
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Legend { label: "Present"; count: "9"; percent: "75%"; dot: "#6E9E6D" }
                                    Legend { label: "Absent"; count: "1"; percent: "8%"; dot: "#D9534F" }
                                    Legend { label: "Not logged"; count: "2"; percent: "17%"; dot: "#B0ACA6" }
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Stat { iconName: "child_care"; label: "Children"; value: "12"; badge: "active"; accent: "#6E9E6D" }
                        Stat { iconName: "chat_bubble"; label: "Messages"; value: "3"; badge: "unread"; accent: "#5F8CBF" }
                        Stat { iconName: "healing"; label: "Incidents"; value: "1"; badge: "today"; accent: "#CC8A66" }
                    }

                    Label { Layout.topMargin: 8; text: "Quick Actions"; font.pixelSize: 16; font.weight: Font.DemiBold; color: "#2B2A28" }
                    Grid {
                        id: actions
                        Layout.fillWidth: true
                        columns: 4
                        spacing: 12
                        readonly property real tileWidth: (width - spacing * (columns - 1)) / columns
                        Action { width: actions.tileWidth; height: actions.tileWidth / 1.1; glyph: "menu_book"; heading: "Daily Logs"; detail: "View class registers"; fromColor: "#9DC49C"; toColor: "#6E9E6D" }
                        Action { width: actions.tileWidth; height: actions.tileWidth / 1.1; glyph: "family_restroom"; heading: "Families"; detail: "Manage households"; fromColor: "#A5D4DC"; toColor: "#6FA9B4" }
                        Action { width: actions.tileWidth; height: actions.tileWidth / 1.1; glyph: "person_add"; heading: "Enrol Child"; detail: "Add a new learner"; fromColor: "#F5C430"; toColor: "#D9A21A" }
                        Action { width: actions.tileWidth; height: actions.tileWidth / 1.1; glyph: "healing"; heading: "Incidents"; detail: "View & file reports"; fromColor: "#E8B89A"; toColor: "#CC8A66" }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Label { Layout.fillWidth: true; text: "Recent Notices"; font.pixelSize: 16; font.weight: Font.DemiBold; color: "#2B2A28" }
                        Button { text: "See all"; flat: true }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 8
                        Notice { width: parent.width; heading: "Sports day on Friday"; when: "2 hours ago" }
                        Notice { width: parent.width; heading: "Bring a hat and sunscreen"; when: "Yesterday" }
                        Notice { width: parent.width; heading: "School closes early on Thursday"; when: "3 days ago" }
                    }
                }
            }
        }
    }
}
