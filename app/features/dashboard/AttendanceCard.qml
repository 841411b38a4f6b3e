import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Dashboard

// Today's attendance of the school (of the class for class-scoped staff): a
// ring that grows once when it first shows its numbers, and a line each for
// present, absent and not logged with counts and percentages. A reload keeps
// the numbers shown until the new ones arrive.
Rectangle {
    id: card
    objectName: "attendanceCard"

    property DashboardViewModel vm
    readonly property var att: card.vm ? card.vm.attendanceState : null
    readonly property bool loading: !card.att || card.att.loading
    readonly property bool failed: !!card.att && card.att.hasError
    readonly property bool showsData: !card.loading && !card.failed

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.l * 2
    radius: KestrinTheme.radius.card
    color: KestrinTheme.adaptive.surface
    border.width: KestrinTheme.divider.thickness
    border.color: KestrinTheme.adaptive.outlineVariant

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
        spacing: KestrinTheme.spacing.l

        // The placeholder: drawn once, the same arrangement as the card.
        ColumnLayout {
            objectName: "attendanceShimmer"
            visible: card.loading
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.l
            RowLayout {
                Layout.fillWidth: true
                Rectangle { implicitWidth: 140; implicitHeight: 16; radius: KestrinTheme.radius.shimmer; color: KestrinTheme.adaptive.surfaceVariant }
                Item { Layout.fillWidth: true }
                Rectangle { implicitWidth: 70; implicitHeight: 16; radius: KestrinTheme.radius.shimmer; color: KestrinTheme.adaptive.surfaceVariant }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xl
                Rectangle { implicitWidth: 100; implicitHeight: 100; radius: width / 2; color: KestrinTheme.adaptive.surfaceVariant }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.m
                    Repeater {
                        model: 3
                        delegate: Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 14
                            radius: KestrinTheme.radius.shimmer
                            color: KestrinTheme.adaptive.surfaceVariant
                        }
                    }
                }
            }
        }

        Label {
            objectName: "attendanceError"
            visible: card.failed
            Layout.fillWidth: true
            text: qsTr("Could not load attendance")
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }

        // The header row.
        RowLayout {
            visible: card.showsData
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: "groups"; color: KestrinTheme.scheme.primary }
            Label {
                Layout.fillWidth: true
                text: qsTr("Today's Attendance")
                elide: Text.ElideRight
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            KestrinCountBadge {
                objectName: "childrenPill"
                visible: (card.vm?.attendanceTotal ?? 0) > 0
                text: (card.vm?.childrenPill ?? "")
                accent: KestrinTheme.scheme.primary
                tinted: true
            }
        }

        Label {
            objectName: "noChildren"
            visible: card.showsData && (card.vm?.attendanceTotal ?? 0) <= 0
            Layout.fillWidth: true
            text: qsTr("No children enrolled yet")
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }

        // The ring and its legend; made when the numbers first show, so that
        // the ring grows once, and kept while they reload.
        Loader {
            id: content
            objectName: "attendanceContent"
            Layout.fillWidth: true
            active: card.showsData && (card.vm?.attendanceTotal ?? 0) > 0
            visible: active
            sourceComponent: RowLayout {
                spacing: KestrinTheme.spacing.xl
                Item {
                    implicitWidth: 100
                    implicitHeight: 100
                    AttendanceRing {
                        id: ring
                        objectName: "attendanceRing"
                        anchors.fill: parent
                        presentShare: (card.vm?.presentShare ?? 0)
                        absentShare: (card.vm?.absentShare ?? 0)
                        trackColor: KestrinTheme.withOpacity(KestrinTheme.adaptive.outline, 0.3)
                        presentColor: (card.vm?.presentColor ?? KestrinTheme.scheme.primary)
                        absentColor: (card.vm?.absentColor ?? KestrinTheme.scheme.error)
                    }
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 0
                        Label {
                            textFormat: Text.PlainText
                            objectName: "ringPercent"
                            Layout.alignment: Qt.AlignHCenter
                            text: (card.vm?.presentPercent ?? 0) + "%"
                            font: KestrinTheme.text.titleLarge.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("present")
                            font: KestrinTheme.text.labelSmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.s
                    AttendanceStat {
                        objectName: "presentLine"
                        label: qsTr("Present")
                        count: (card.vm?.presentCount ?? 0)
                        percent: (card.vm?.presentPercent ?? 0)
                        dot: (card.vm?.presentColor ?? KestrinTheme.scheme.primary)
                    }
                    AttendanceStat {
                        objectName: "absentLine"
                        label: qsTr("Absent")
                        count: (card.vm?.absentCount ?? 0)
                        percent: (card.vm?.absentPercent ?? 0)
                        dot: (card.vm?.absentColor ?? KestrinTheme.scheme.error)
                    }
                    AttendanceStat {
                        objectName: "notLoggedLine"
                        label: qsTr("Not logged")
                        count: (card.vm?.notLoggedCount ?? 0)
                        percent: (card.vm?.notLoggedPercent ?? 0)
                        dot: KestrinTheme.adaptive.outline
                    }
                }
            }
        }
    }

    // One line of the legend: a dot in the segment's colour, the label, the
    // count in bold and the percentage in a fixed column at the end.
    component AttendanceStat: RowLayout {
        id: line
        property string label
        property int count
        property int percent
        property color dot
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        Rectangle {
            implicitWidth: 12
            implicitHeight: 12
            radius: KestrinTheme.radius.chip * 0.2
            color: line.dot
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: line.label
            elide: Text.ElideRight
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "count"
            text: line.count
            font: KestrinTheme.text.titleSmall.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "percent"
            Layout.preferredWidth: 44
            horizontalAlignment: Text.AlignRight
            text: line.percent + "%"
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textMuted
        }
    }
}
