pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.DailyLog

// The read-only summary of one child's log of an earlier day: the child, the
// day, a "View only" tag and one row per recorded part of the log.
Item {
    id: content
    objectName: "viewOnlySheet"

    property DailyLogViewModel vm

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.spacing.l
            Layout.rightMargin: KestrinTheme.spacing.l
            Layout.bottomMargin: KestrinTheme.spacing.m
            spacing: KestrinTheme.spacing.m
            KestrinAvatar {
                readonly property real size: 40
                avatarUrl: content.vm ? content.vm.sheetPhotoUrl : ""
                initials: content.vm ? content.vm.sheetInitials : ""
                radius: size / 2
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    textFormat: Text.PlainText
                    objectName: "sheetName"
                    Layout.fillWidth: true
                    text: content.vm ? content.vm.sheetName : ""
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "sheetDate"
                    Layout.fillWidth: true
                    text: content.vm ? content.vm.sheetDate : ""
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            KestrinChip {
                kind: KestrinChips.Status
                iconName: "visibility"
                text: qsTr("View only")
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: KestrinTheme.divider.thickness
            color: KestrinTheme.divider.color
        }

        KestrinListView {
            id: rows
            objectName: "sheetRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: content.vm ? content.vm.sheetRows : null
            topMargin: KestrinTheme.spacing.s
            // The labels' column: as wide as the widest label on one line
            // (a word is never broken), at most under half the row.
            property real widestLabel: 0
            readonly property real labelColumn: Math.min(widestLabel, width * 0.45)
            delegate: RowLayout {
                id: row
                required property string label
                required property string value
                width: rows.width
                spacing: KestrinTheme.spacing.m
                Label {
                    objectName: "sheetRowLabel"
                    textFormat: Text.PlainText
                    Layout.preferredWidth: rows.labelColumn
                    Layout.leftMargin: KestrinTheme.spacing.l
                    Layout.topMargin: KestrinTheme.spacing.s
                    Layout.bottomMargin: KestrinTheme.spacing.s
                    Layout.alignment: Qt.AlignTop
                    text: row.label
                    wrapMode: Text.WordWrap
                    onImplicitWidthChanged: rows.widestLabel = Math.max(rows.widestLabel, implicitWidth)
                    Component.onCompleted: rows.widestLabel = Math.max(rows.widestLabel, implicitWidth)
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.rightMargin: KestrinTheme.spacing.l
                    Layout.topMargin: KestrinTheme.spacing.s
                    Layout.bottomMargin: KestrinTheme.spacing.s
                    text: row.value
                    wrapMode: Text.Wrap
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
        }
    }
}
