pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Children

// The Details tab of the child profile: the allergy alert, the facts, the
// allergies and medical conditions, the notes and the quick actions, each
// card only when it has something to say.
Item {
    id: tab

    property ChildProfileViewModel vm
    signal openLocation(string location, var extra)

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.l

    // A titled card with an icon in its accent colour.
    component ProfileCard: Rectangle {
        id: card
        property string title
        property string iconName
        property color accent
        default property alias body: bodyColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 2 * KestrinTheme.spacing.l
        radius: KestrinTheme.radius.card
        color: KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
        ColumnLayout {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
            spacing: KestrinTheme.spacing.m
            RowLayout {
                spacing: KestrinTheme.spacing.s
                Rectangle {
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: KestrinTheme.radius.chip
                    color: KestrinTheme.withOpacity(card.accent, 0.18)
                    KestrinIcon { anchors.centerIn: parent; name: card.iconName; size: KestrinTheme.icon.size * 0.8; color: card.accent }
                }
                Label {
                    textFormat: Text.PlainText
                    text: card.title
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
            ColumnLayout {
                id: bodyColumn
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
            }
        }
    }

    component Pill: Rectangle {
        id: pill
        property string text
        property string iconName
        property color tone
        implicitHeight: pillRow.implicitHeight + KestrinTheme.spacing.s * 2
        radius: KestrinTheme.radius.chip
        color: KestrinTheme.withOpacity(tone, 0.16)
        RowLayout {
            id: pillRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors.leftMargin: KestrinTheme.spacing.m
            anchors.rightMargin: KestrinTheme.spacing.m
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: pill.iconName; size: KestrinTheme.icon.size * 0.8; color: pill.tone }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: pill.text
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }
    }

    component ActionButton: AbstractButton {
        id: action
        property string iconName
        property color tone
        Layout.fillWidth: true
        implicitHeight: actionRow.implicitHeight + 2 * KestrinTheme.spacing.m
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: KestrinTheme.radius.button
            color: KestrinTheme.withOpacity(action.tone, action.hovered ? 0.26 : 0.16)
        }
        contentItem: Item {
            implicitHeight: actionRow.implicitHeight
            RowLayout {
                id: actionRow
                anchors.centerIn: parent
                spacing: KestrinTheme.spacing.s
                KestrinIcon { name: action.iconName; color: action.tone }
                Label {
                    textFormat: Text.PlainText
                    text: action.text
                    font: KestrinTheme.text.labelLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
        spacing: KestrinTheme.spacing.m

        // The allergy alert banner.
        Rectangle {
            objectName: "allergyBanner"
            Layout.fillWidth: true
            visible: tab.vm ? tab.vm.hasAllergyAlert : false
            implicitHeight: bannerRow.implicitHeight + 2 * KestrinTheme.spacing.l
            radius: KestrinTheme.radius.card
            color: KestrinTheme.withOpacity(tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive, 0.18)
            border.width: KestrinTheme.chip.selectedBorderWidth
            border.color: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
            RowLayout {
                id: bannerRow
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
                spacing: KestrinTheme.spacing.m
                KestrinIcon {
                    name: "warning"
                    size: KestrinTheme.icon.size * 1.4
                    color: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Label {
                        text: qsTr("ALLERGY ALERT")
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "allergyBannerText"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: tab.vm ? tab.vm.allergyAlertText : ""
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                }
            }
        }

        ProfileCard {
            objectName: "detailsCard"
            title: qsTr("Details")
            iconName: "info"
            accent: tab.vm ? tab.vm.accentColour : KestrinTheme.chip.accent
            KestrinInfoRow { Layout.fillWidth: true; iconName: "cake"; label: qsTr("Age"); value: tab.vm ? tab.vm.ageText : "" }
            KestrinInfoRow {
                Layout.fillWidth: true
                iconName: "event"
                label: qsTr("Date of Birth")
                value: tab.vm ? tab.vm.dateOfBirthText : ""
            }
            KestrinInfoRow {
                objectName: "genderRow"
                Layout.fillWidth: true
                visible: tab.vm ? tab.vm.genderText !== "" : false
                iconName: "person"
                label: qsTr("Gender")
                value: tab.vm ? tab.vm.genderText : ""
            }
            KestrinInfoRow {
                Layout.fillWidth: true
                iconName: "school"
                label: qsTr("Enrolled")
                value: tab.vm ? tab.vm.enrolledText : ""
            }
            KestrinInfoRow {
                objectName: "consentRow"
                Layout.fillWidth: true
                iconName: tab.vm && tab.vm.photoConsent ? "check_circle" : "cancel"
                label: qsTr("Photo Consent")
                value: tab.vm ? tab.vm.photoConsentText : ""
                valueColor: tab.vm ? tab.vm.photoConsentColour : KestrinTheme.adaptive.textPrimary
            }
        }

        ProfileCard {
            objectName: "allergiesCard"
            visible: tab.vm ? tab.vm.allergyCount > 0 : false
            title: qsTr("Allergies")
            iconName: "warning_amber"
            accent: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
            Repeater {
                model: tab.vm ? tab.vm.allergies : null
                delegate: ColumnLayout {
                    id: allergy
                    required property int index
                    required property string allergen
                    required property string severityLabel
                    required property color severityColour
                    required property string reaction
                    required property string action
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Rectangle {
                        Layout.fillWidth: true
                        visible: allergy.index > 0
                        implicitHeight: KestrinTheme.divider.thickness
                        color: KestrinTheme.divider.color
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: allergy.allergen
                            wrapMode: Text.Wrap
                            font: KestrinTheme.text.titleSmall.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Rectangle {
                            implicitWidth: severity.implicitWidth + 2 * KestrinTheme.spacing.s
                            implicitHeight: severity.implicitHeight + KestrinTheme.spacing.xs
                            radius: height / 2
                            color: allergy.severityColour
                            Label {
                                id: severity
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: allergy.severityLabel
                                font: KestrinTheme.pieces.badge.font
                                color: KestrinTheme.onFill(KestrinTheme.pieces.onAccent, allergy.severityColour, KestrinTheme.textGrounds)
                            }
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: allergy.reaction !== ""
                        text: allergy.reaction
                        wrapMode: Text.Wrap
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Pill {
                        visible: allergy.action !== ""
                        Layout.fillWidth: true
                        iconName: "medical_services"
                        text: allergy.action
                        tone: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
                    }
                }
            }
        }

        ProfileCard {
            objectName: "conditionsCard"
            visible: tab.vm ? tab.vm.conditionCount > 0 : false
            title: qsTr("Medical Conditions")
            iconName: "medical_information"
            accent: KestrinTheme.scheme.tertiary
            Repeater {
                model: tab.vm ? tab.vm.conditions : null
                delegate: ColumnLayout {
                    id: condition
                    required property int index
                    required property string name
                    required property string description
                    required property string medicationText
                    required property string actionPlan
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.xs
                    Rectangle {
                        Layout.fillWidth: true
                        visible: condition.index > 0
                        implicitHeight: KestrinTheme.divider.thickness
                        color: KestrinTheme.divider.color
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: condition.name
                        wrapMode: Text.Wrap
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: condition.description !== ""
                        text: condition.description
                        wrapMode: Text.Wrap
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Pill {
                        visible: condition.medicationText !== ""
                        Layout.fillWidth: true
                        iconName: "medication"
                        text: condition.medicationText
                        tone: KestrinTheme.scheme.tertiary
                    }
                    Pill {
                        visible: condition.actionPlan !== ""
                        Layout.fillWidth: true
                        iconName: "assignment"
                        text: condition.actionPlan
                        tone: KestrinTheme.scheme.tertiary
                    }
                }
            }
        }

        ProfileCard {
            objectName: "medicalNotesCard"
            visible: tab.vm ? tab.vm.medicalNotes !== "" : false
            title: qsTr("Medical Notes")
            iconName: "local_hospital"
            accent: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tab.vm ? tab.vm.medicalNotes : ""
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }

        ProfileCard {
            objectName: "dietaryNotesCard"
            visible: tab.vm ? tab.vm.dietaryNotes !== "" : false
            title: qsTr("Dietary Notes")
            iconName: "restaurant"
            accent: KestrinTheme.scheme.secondary
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tab.vm ? tab.vm.dietaryNotes : ""
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }

        ProfileCard {
            objectName: "quickActionsCard"
            title: qsTr("Quick Actions")
            iconName: "bolt"
            accent: tab.vm ? tab.vm.accentColour : KestrinTheme.chip.accent
            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                ActionButton {
                    objectName: "dailyLogAction"
                    visible: tab.vm ? tab.vm.hasClass : false
                    text: qsTr("Daily Log")
                    iconName: "edit_note"
                    tone: tab.vm ? tab.vm.accentColour : KestrinTheme.chip.accent
                    onClicked: tab.openLocation(tab.vm.dailyLogLocation(), tab.vm.dailyLogExtra())
                }
                ActionButton {
                    objectName: "incidentsAction"
                    text: qsTr("Incidents")
                    iconName: "shield"
                    tone: tab.vm ? tab.vm.alertColour : KestrinTheme.pieces.destructive
                    onClicked: tab.openLocation(tab.vm.incidentsLocation(), tab.vm.fullName)
                }
            }
        }
    }
}
