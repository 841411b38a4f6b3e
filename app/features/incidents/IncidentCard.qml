import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One incident of a child's history: severity, first aid, body location and
// time, what happened, what was done, who reported and who saw it.
Rectangle {
    id: root

    property string severityLabel
    property color severityColour
    property bool firstAid: false
    property string bodyLocation
    property string timeText
    property string description
    property string actionTaken
    property string reporterName
    property string witnessedBy

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.m
    radius: KestrinTheme.radius.card
    color: KestrinTheme.card.color
    border.width: KestrinTheme.chip.borderWidth
    border.color: KestrinTheme.adaptive.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.m
        spacing: KestrinTheme.spacing.s

        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            Rectangle {
                implicitWidth: KestrinTheme.spacing.s
                implicitHeight: KestrinTheme.spacing.s
                radius: KestrinTheme.radius.full
                color: root.severityColour
            }
            KestrinChip {
                kind: KestrinChips.Status
                text: root.severityLabel
                accent: root.severityColour
            }
            KestrinChip {
                visible: root.firstAid
                kind: KestrinChips.Status
                iconName: "medical_services"
                text: qsTr("First Aid")
                accent: KestrinTheme.scheme.primary
            }
            KestrinChip {
                visible: root.bodyLocation !== ""
                kind: KestrinChips.Status
                text: root.bodyLocation
                accent: KestrinTheme.adaptive.textSecondary
            }
            Item { Layout.fillWidth: true }
            Label {
                textFormat: Text.PlainText
                text: root.timeText
                font: KestrinTheme.text.labelSmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: root.description !== ""
            text: root.description
            wrapMode: Text.WordWrap
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Rectangle {
            Layout.fillWidth: true
            visible: root.actionTaken !== ""
            implicitHeight: action.implicitHeight + 2 * KestrinTheme.spacing.s
            radius: KestrinTheme.radius.chip
            color: KestrinTheme.adaptive.primaryTint
            Label {
                id: action
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: KestrinTheme.spacing.s
                text: root.actionTaken
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.xs
            KestrinIcon { name: "person"; color: KestrinTheme.adaptive.textSecondary }
            Label {
                textFormat: Text.PlainText
                text: root.reporterName
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Item { implicitWidth: KestrinTheme.spacing.m; visible: root.witnessedBy !== "" }
            KestrinIcon { visible: root.witnessedBy !== ""; name: "visibility"; color: KestrinTheme.adaptive.textSecondary }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.witnessedBy !== ""
                text: root.witnessedBy
                elide: Text.ElideRight
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
    }
}
