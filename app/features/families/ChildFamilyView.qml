import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Families

// A child's family as a small tree: the parents and guardians above, the
// children below, and the way to the family's page; without a family, the
// notice and (for those who may edit the child) linking and creating. (No
// "ComponentBehavior: Bound": the link sheet loads its content by a Loader.)
Item {
    id: view
    objectName: "childFamilyView"

    property string childId
    property string familyId
    property string firstName
    property string lastName
    property string initials
    property string photoUrl
    property string ageText
    property bool canEdit: false
    property color accent: KestrinTheme.chip.accent
    signal openLocation(string location, var extra)

    implicitHeight: column.implicitHeight + 2 * KestrinTheme.spacing.xl

    ChildFamilyViewModel {
        id: vm
        childId: view.childId
        familyId: view.familyId
        firstName: view.firstName
        lastName: view.lastName
        onCreated: (message) => SnackBar.show(message)
        onLinked: linkSheet.dismiss()
    }

    component ChildNode: Rectangle {
        id: node
        property string name
        property string nodeInitials
        property string nodePhoto
        property string age
        property bool isSelf: false
        implicitWidth: 120
        implicitHeight: nodeColumn.implicitHeight + 2 * KestrinTheme.spacing.m
        radius: KestrinTheme.radius.card
        color: isSelf ? KestrinTheme.withOpacity(view.accent, 0.12) : KestrinTheme.card.color
        border.width: isSelf ? 2 : KestrinTheme.divider.thickness
        border.color: isSelf ? view.accent : KestrinTheme.adaptive.outlineVariant
        ColumnLayout {
            id: nodeColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.m }
            spacing: KestrinTheme.spacing.xs
            KestrinAvatar {
                Layout.alignment: Qt.AlignHCenter
                readonly property real size: 44
                radius: size / 2
                avatarUrl: node.nodePhoto
                initials: node.nodeInitials
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: node.name
                elide: Text.ElideRight
                font: KestrinTheme.text.titleSmall.font
                color: node.isSelf ? view.accent : KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: node.age
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                Layout.fillWidth: true
                visible: node.isSelf
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("This child")
                font: KestrinTheme.text.labelSmall.font
                color: view.accent
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }
        spacing: KestrinTheme.spacing.m

        // --- With a family: the tree ---
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasFamily && vm.parentsState.loading
            running: visible
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: vm.hasFamily && vm.parentsState.hasError && !vm.parentsState.hasData
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Error: %1").arg(vm.parentsState.error)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        RowLayout {
            objectName: "noParents"
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasFamily && vm.parentsState.hasData && vm.parentCount === 0
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: "people"; color: KestrinTheme.adaptive.textMuted }
            Label {
                text: qsTr("No parents/guardians added yet")
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        Flow {
            objectName: "parentNodes"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            visible: vm.hasFamily && vm.parentCount > 0
            spacing: KestrinTheme.spacing.m
            Repeater {
                model: vm.parents
                delegate: ColumnLayout {
                    id: parentNode
                    required property string fullName
                    required property string initial
                    required property string relationship
                    required property bool appLinked
                    required property string avatarKey
                    width: 140
                    spacing: KestrinTheme.spacing.xs
                    KestrinAvatar {
                        Layout.alignment: Qt.AlignHCenter
                        readonly property real size: 48
                        radius: size / 2
                        avatarUrl: parentNode.avatarKey
                        initials: parentNode.initial
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: parentNode.fullName
                        elide: Text.ElideRight
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: parentNode.relationship
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    KestrinChip {
                        Layout.alignment: Qt.AlignHCenter
                        visible: parentNode.appLinked
                        kind: KestrinChips.Status
                        iconName: "check_circle"
                        text: qsTr("App linked")
                    }
                }
            }
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasFamily && vm.parentCount > 0
            implicitWidth: KestrinTheme.chip.selectedBorderWidth
            implicitHeight: KestrinTheme.spacing.xl
            color: KestrinTheme.adaptive.outline
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            visible: vm.hasFamily && vm.showsSiblings
            implicitHeight: KestrinTheme.chip.selectedBorderWidth
            color: KestrinTheme.adaptive.outline
        }
        Flow {
            objectName: "siblingNodes"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            visible: vm.hasFamily && vm.showsSiblings
            spacing: KestrinTheme.spacing.m
            Repeater {
                model: vm.familyChildren
                delegate: Item {
                    id: sibling
                    required property string firstName
                    required property string initials
                    required property string photoUrl
                    required property string ageText
                    required property bool isSelf
                    implicitWidth: siblingNode.implicitWidth
                    implicitHeight: siblingNode.implicitHeight
                    ChildNode {
                        id: siblingNode
                        name: sibling.firstName
                        nodeInitials: sibling.initials
                        nodePhoto: sibling.photoUrl
                        age: sibling.ageText
                        isSelf: sibling.isSelf
                    }
                }
            }
        }
        ChildNode {
            objectName: "selfNode"
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasFamily && !vm.showsSiblings && vm.childrenState.hasData
            name: view.firstName
            nodeInitials: view.initials
            nodePhoto: view.photoUrl
            age: view.ageText
            isSelf: true
        }
        KestrinBusyButton {
            objectName: "viewFamily"
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasFamily
            flat: true
            text: qsTr("View Full Family Profile")
            iconName: "people"
            onClicked: view.openLocation(vm.familyLocation(), undefined)
        }

        // --- Without a family ---
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: !vm.hasFamily
            implicitWidth: 72
            implicitHeight: 72
            radius: width / 2
            color: KestrinTheme.emptyState.circle
            KestrinIcon {
                anchors.centerIn: parent
                name: "family_restroom"
                size: KestrinTheme.icon.size * 1.6
                color: view.accent
            }
        }
        Label {
            objectName: "noFamilyTitle"
            Layout.alignment: Qt.AlignHCenter
            visible: !vm.hasFamily
            text: qsTr("No family linked")
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: !vm.hasFamily
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: vm.noFamilyText
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinFilledButton {
            objectName: "linkToFamily"
            Layout.fillWidth: true
            visible: !vm.hasFamily && view.canEdit
            iconName: "link"
            text: qsTr("Link to Family")
            onClicked: {
                vm.loadChoices()
                linkSheet.show(null)
            }
        }
        KestrinBusyButton {
            objectName: "createFamily"
            Layout.fillWidth: true
            visible: !vm.hasFamily && view.canEdit
            flat: true
            iconName: "add"
            text: qsTr("Create New Family")
            busy: vm.busy
            onClicked: vm.createFamily()
        }
    }

    KestrinBottomSheet {
        id: linkSheet
        objectName: "linkFamilySheet"
        sheetContent: Component {
            ColumnLayout {
                spacing: KestrinTheme.spacing.m
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.leftMargin: KestrinTheme.spacing.xl
                    text: vm.linkTitle
                    font: KestrinTheme.text.titleLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: KestrinTheme.spacing.xl
                    wrapMode: Text.WordWrap
                    text: qsTr("Select an existing family (e.g. a sibling’s family)")
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: !vm.choicesLoaded
                    running: visible
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    visible: vm.choicesLoaded && vm.familyChoiceCount === 0
                    text: qsTr("No families exist yet. Create one first.")
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textMuted
                }
                Repeater {
                    model: vm.familyChoices
                    delegate: ItemDelegate {
                        id: choice
                        required property string familyId
                        required property string initial
                        required property string name
                        required property string countText
                        objectName: "linkChoice-" + familyId
                        Layout.fillWidth: true
                        onClicked: vm.link(choice.familyId)
                        contentItem: RowLayout {
                            spacing: KestrinTheme.spacing.m
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: width / 2
                                color: KestrinTheme.withOpacity(view.accent, 0.18)
                                Label {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: choice.initial
                                    font: KestrinTheme.text.titleMedium.font
                                    color: KestrinTheme.readable(view.accent, parent.color, KestrinTheme.textGrounds)
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: choice.name
                                    font: KestrinTheme.text.titleSmall.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: choice.countText
                                    font: KestrinTheme.text.bodySmall.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
