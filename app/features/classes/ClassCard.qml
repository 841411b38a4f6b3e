import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// One class on the overview: its letter and name in the class colour, pills
// with the age group and the number of children, and the two shortcuts.
Rectangle {
    id: card

    property string cardName
    property string cardBadge
    property color cardColour
    property string cardAgeGroup
    property string cardChildrenText
    property color logTodayColour
    property color weeklyPlanColour
    signal open()
    signal logToday()
    signal weeklyPlan()

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.l
    radius: KestrinTheme.radius.card
    color: KestrinTheme.card.color
    border.width: KestrinTheme.divider.thickness
    border.color: KestrinTheme.adaptive.outlineVariant

    component Pill: Rectangle {
        id: pill
        property string text
        property color tone
        implicitWidth: pillLabel.implicitWidth + 2 * KestrinTheme.spacing.s
        implicitHeight: pillLabel.implicitHeight + KestrinTheme.spacing.xs
        radius: height / 2
        color: KestrinTheme.withOpacity(tone, 0.16)
        Label {
            id: pillLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: pill.text
            font: KestrinTheme.text.labelMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    component QuickButton: AbstractButton {
        id: quick
        property string iconName
        property color tone
        Layout.fillWidth: true
        implicitHeight: quickRow.implicitHeight + 2 * KestrinTheme.spacing.s
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: KestrinTheme.radius.button
            color: KestrinTheme.withOpacity(quick.tone, quick.hovered ? 0.26 : 0.16)
        }
        contentItem: Item {
            implicitHeight: quickRow.implicitHeight
            RowLayout {
                id: quickRow
                anchors.centerIn: parent
                spacing: KestrinTheme.spacing.xs
                KestrinIcon { name: quick.iconName; color: quick.tone }
                Label {
                    textFormat: Text.PlainText
                    text: quick.text
                    font: KestrinTheme.text.labelLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.open()
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
        spacing: KestrinTheme.spacing.m

        RowLayout {
            spacing: KestrinTheme.spacing.m
            Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: KestrinTheme.radius.card
                id: letterBox
                color: KestrinTheme.withOpacity(card.cardColour, 0.2)
                Label {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: card.cardBadge
                    font: KestrinTheme.text.headlineSmall.font
                    color: KestrinTheme.readable(card.cardColour, letterBox.color, KestrinTheme.textGrounds)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                RowLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.s
                    Rectangle {
                        implicitWidth: 10
                        implicitHeight: 10
                        radius: width / 2
                        color: card.cardColour
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: card.cardName
                        elide: Text.ElideRight
                        font: KestrinTheme.text.titleMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Pill { visible: card.cardAgeGroup !== ""; text: card.cardAgeGroup; tone: card.cardColour }
                    Pill { text: card.cardChildrenText; tone: card.cardColour }
                }
            }
            KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textMuted }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: KestrinTheme.divider.thickness
            color: KestrinTheme.divider.color
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            QuickButton {
                objectName: "logToday"
                text: qsTr("Log Today")
                iconName: "edit_note"
                tone: card.logTodayColour
                onClicked: card.logToday()
            }
            QuickButton {
                objectName: "weeklyPlan"
                text: qsTr("Weekly Plan")
                iconName: "menu_book"
                tone: card.weeklyPlanColour
                onClicked: card.weeklyPlan()
            }
        }
    }
}
