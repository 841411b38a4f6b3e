import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Children

// The top of the child profile: back and (for those who may edit) "Edit",
// the photo (a tap replaces it when editing is allowed), the name and chips
// with the age, the gender and an allergy warning.
Rectangle {
    id: header
    objectName: "childProfileHeader"

    property ChildProfileViewModel vm
    signal backClicked()
    signal editClicked()

    implicitHeight: column.implicitHeight + KestrinTheme.spacing.l * 2
    color: KestrinTheme.withOpacity(vm ? vm.accentColour : KestrinTheme.chip.accent, 0.14)

    component HeaderChip: Rectangle {
        id: chip
        property string iconName
        property string text
        property color tone: KestrinTheme.adaptive.textSecondary
        implicitWidth: chipRow.implicitWidth + KestrinTheme.spacing.m * 2
        implicitHeight: chipRow.implicitHeight + KestrinTheme.spacing.xs * 2
        radius: height / 2
        color: KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.withOpacity(chip.tone, 0.5)
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: KestrinTheme.spacing.xs
            KestrinIcon { name: chip.iconName; size: KestrinTheme.icon.size * 0.7; color: chip.tone }
            Label {
                textFormat: Text.PlainText
                text: chip.text
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.readable(chip.tone, chip.color, KestrinTheme.textGrounds)
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
        spacing: KestrinTheme.spacing.m

        RowLayout {
            Layout.fillWidth: true
            RoundButton {
                objectName: "childBack"
                flat: true
                Accessible.name: qsTr("Back")
                contentItem: KestrinIcon { name: "arrow_back" }
                background: Rectangle {
                    radius: width / 2
                    color: KestrinTheme.card.color
                }
                onClicked: header.backClicked()
            }
            Item { Layout.fillWidth: true }
            KestrinFilledButton {
                objectName: "editChild"
                visible: header.vm ? header.vm.canEdit : false
                iconName: "edit"
                text: qsTr("Edit")
                onClicked: header.editClicked()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.l
            KestrinAvatar {
                id: avatar
                objectName: "childAvatar"
                readonly property real size: 72
                radius: size / 2
                avatarUrl: header.vm ? header.vm.photoUrl : ""
                initials: header.vm ? header.vm.initials : ""
                editable: header.vm ? header.vm.canEdit : false
                uploadType: "child"
                targetId: header.vm ? header.vm.childId : ""
                onUploaded: if (header.vm) header.vm.photoUploaded()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Label {
                    textFormat: Text.PlainText
                    objectName: "childName"
                    Layout.fillWidth: true
                    text: header.vm ? header.vm.fullName : ""
                    wrapMode: Text.Wrap
                    font: KestrinTheme.text.headlineSmall.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: KestrinTheme.spacing.s
                    HeaderChip { iconName: "cake"; text: header.vm ? header.vm.ageText : "" }
                    HeaderChip {
                        objectName: "genderChip"
                        visible: header.vm ? header.vm.genderText !== "" : false
                        iconName: "person"
                        text: header.vm ? header.vm.genderText : ""
                    }
                    HeaderChip {
                        objectName: "allergyChip"
                        visible: header.vm ? header.vm.hasAllergyAlert : false
                        iconName: "warning"
                        text: qsTr("Allergy")
                        tone: header.vm ? header.vm.alertColour : KestrinTheme.pieces.destructive
                    }
                }
            }
        }
    }
}
