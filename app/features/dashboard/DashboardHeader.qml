import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Dashboard

// The dashboard's banner: a chip with today's date (and one with the school's
// name when it has one), the greeting of the hour and the user's first name.
Item {
    id: header
    objectName: "dashboardHeader"

    property DashboardViewModel vm

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2
    clip: true

    // Only the lower corners are rounded: the upper ones lie above the top.
    Rectangle {
        readonly property real corner: KestrinTheme.radius.banner * 1.5
        y: -corner
        width: parent.width
        height: parent.height + corner
        radius: corner
        gradient: Gradient {
            GradientStop { position: 0; color: KestrinTheme.pieces.bannerTop }
            GradientStop { position: 1; color: KestrinTheme.pieces.bannerBottom }
        }
    }

    component HeaderChip: Rectangle {
        id: chip
        property string iconName
        property string text
        implicitWidth: chipRow.implicitWidth + KestrinTheme.spacing.m * 2
        implicitHeight: chipRow.implicitHeight + KestrinTheme.spacing.xs * 2
        radius: height / 2
        color: "transparent"
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.pieces.onBanner
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: KestrinTheme.pieces.bannerChip
        }
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: KestrinTheme.spacing.xs
            KestrinIcon { name: chip.iconName; size: 14; color: KestrinTheme.pieces.onBanner }
            Label {
                textFormat: Text.PlainText
                Layout.maximumWidth: header.width - KestrinTheme.spacing.xl * 4
                text: chip.text
                elide: Text.ElideRight
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.pieces.onBanner
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: KestrinTheme.spacing.xl }
        anchors.leftMargin: KestrinTheme.spacing.xl
        anchors.rightMargin: KestrinTheme.spacing.xl
        spacing: KestrinTheme.spacing.s

        Flow {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            HeaderChip {
                objectName: "dateChip"
                iconName: "calendar_today"
                text: (header.vm?.dateText ?? "")
            }
            HeaderChip {
                objectName: "schoolChip"
                visible: (header.vm?.schoolName ?? "") !== ""
                iconName: "school"
                text: (header.vm?.schoolName ?? "")
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "greeting"
            Layout.fillWidth: true
            Layout.topMargin: KestrinTheme.spacing.s
            text: (header.vm?.greeting ?? "")
            elide: Text.ElideRight
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.pieces.onBanner
        }
        Label {
            textFormat: Text.PlainText
            objectName: "firstName"
            Layout.fillWidth: true
            text: (header.vm?.firstName ?? "")
            elide: Text.ElideRight
            font: KestrinTheme.text.headlineLarge.font
            color: KestrinTheme.pieces.onBanner
        }
    }
}
