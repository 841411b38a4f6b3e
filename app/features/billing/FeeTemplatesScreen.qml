import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Billing

// The school's fee templates, active ones first, each opening the sheet that
// edits it; the add button opens an empty sheet.
KestrinScaffold {
    id: screen
    objectName: "feeTemplatesScreen"
    title: qsTr("Fee Templates")

    FeeTemplatesViewModel { id: vm }

    // The sheet reloads the list itself once it has saved or deleted.
    function showTemplateSheet(id) {
        templateSheet.templateId = id
        templateSheet.show(null)
    }

    // A plus on a round button; its name is read out and shown on hover.
    fab: RoundButton {
        id: addButton
        objectName: "addTemplate"
        implicitWidth: 56
        implicitHeight: 56
        padding: 0
        Accessible.name: qsTr("Add Template")
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Add Template")
        onClicked: screen.showTemplateSheet("")
        background: Rectangle {
            radius: KestrinTheme.fab.radius
            color: addButton.down ? Qt.darker(KestrinTheme.scheme.primary, 1.1)
                                  : addButton.hovered ? Qt.lighter(KestrinTheme.scheme.primary, 1.05) : KestrinTheme.scheme.primary
        }
        contentItem: Item {
            KestrinIcon { anchors.centerIn: parent; name: "add"; size: 24; color: KestrinTheme.pieces.onAccent }
        }
    }

    component GroupHeader: Label {
        textFormat: Text.PlainText
        property color tint
        Layout.fillWidth: true
        Layout.topMargin: KestrinTheme.spacing.s
        font: KestrinTheme.text.labelLarge.font
        color: tint
    }

    component TemplateTile: ItemDelegate {
        id: tile
        required property string templateId
        required property string name
        required property string classText
        required property string amountText
        required property string categoryLabel
        required property color categoryColour
        required property bool sibling
        required property string iconName
        required property bool active
        objectName: "template_" + templateId
        Layout.fillWidth: true
        padding: KestrinTheme.spacing.m
        topInset: 0
        bottomInset: 0
        Accessible.name: tile.name
        onClicked: screen.showTemplateSheet(tile.templateId)
        background: Rectangle {
            radius: KestrinTheme.radius.card
            color: tile.hovered ? Qt.tint(KestrinTheme.card.color, KestrinTheme.withOpacity(vm.iconColour, 0.08))
                                : KestrinTheme.card.color
            border.width: KestrinTheme.divider.thickness
            border.color: KestrinTheme.adaptive.outlineVariant
        }
        contentItem: RowLayout {
            spacing: KestrinTheme.spacing.m
            Rectangle {
                implicitWidth: KestrinTheme.icon.size * 2
                implicitHeight: implicitWidth
                radius: KestrinTheme.radius.field
                color: KestrinTheme.withOpacity(tile.active ? vm.iconColour : KestrinTheme.adaptive.textMuted, 0.18)
                KestrinIcon {
                    anchors.centerIn: parent
                    name: tile.iconName
                    color: tile.active ? vm.iconColour : KestrinTheme.adaptive.textMuted
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.xs
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.name
                    elide: Text.ElideRight
                    font: KestrinTheme.text.titleSmall.font
                    color: tile.active ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textMuted
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.classText
                    elide: Text.ElideRight
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            ColumnLayout {
                spacing: KestrinTheme.spacing.xs
                Label {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignRight
                    text: tile.amountText
                    font: KestrinTheme.text.titleSmall.font
                    color: tile.active ? vm.activeColour : KestrinTheme.adaptive.textMuted
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: KestrinTheme.spacing.xs
                    Badge { objectName: "categoryBadge"; text: tile.categoryLabel; tint: tile.categoryColour }
                    Badge { objectName: "siblingBadge"; visible: tile.sibling; text: qsTr("Sibling %"); tint: vm.activeColour }
                }
            }
            KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textMuted }
        }
    }

    component Badge: Rectangle {
        property alias text: badgeLabel.text
        property color tint
        implicitWidth: badgeLabel.implicitWidth + KestrinTheme.spacing.s * 2
        implicitHeight: badgeLabel.implicitHeight + KestrinTheme.spacing.xs
        radius: height / 2
        color: KestrinTheme.withOpacity(tint, 0.18)
        Label {
            id: badgeLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            font: KestrinTheme.text.labelSmall.font
            color: KestrinTheme.readable(parent.tint, parent.color, KestrinTheme.textGrounds)
        }
    }

    ShimmerList {
        spacing: KestrinTheme.spacing.s
        anchors.fill: parent
        anchors.margins: KestrinTheme.spacing.l
        visible: vm.state.loading
        count: 5
        itemHeight: 76
    }

    Label {
        textFormat: Text.PlainText
        objectName: "templatesError"
        anchors.centerIn: parent
        width: parent.width - 2 * KestrinTheme.spacing.xl
        visible: vm.state.hasError && !vm.state.hasData
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Error: %1").arg(vm.state.error)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    KestrinEmptyState {
        objectName: "templatesEmpty"
        anchors.fill: parent
        visible: vm.state.hasData && !vm.state.loading && vm.activeCount + vm.inactiveCount === 0
        icon: "price_change"
        title: qsTr("No fee templates yet")
        subtitle: qsTr("Create fee templates for monthly tuition, class fees, and once-off charges.")
        actionLabel: qsTr("Add Template")
        action: () => screen.showTemplateSheet("")
    }

    KestrinPullToRefresh {
        anchors.fill: parent
        visible: vm.state.hasData && !vm.state.loading && vm.activeCount + vm.inactiveCount > 0
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "templateList"
            anchors.fill: parent
            contentWidth: width
            // Room below the last row for the add button.
            contentHeight: page.implicitHeight + KestrinTheme.spacing.l + 100
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: page
                x: (flick.width - width) / 2
                y: KestrinTheme.spacing.l
                width: Math.min(flick.width - KestrinTheme.spacing.l * 2, 720)
                spacing: KestrinTheme.spacing.s

                GroupHeader {
                    objectName: "activeHeader"
                    visible: vm.activeCount > 0
                    text: vm.activeTitle.toUpperCase()
                    tint: vm.activeColour
                }
                Repeater {
                    model: vm.active
                    delegate: TemplateTile {}
                }
                Item { visible: vm.inactiveCount > 0; implicitHeight: 12 }
                GroupHeader {
                    objectName: "inactiveHeader"
                    visible: vm.inactiveCount > 0
                    text: vm.inactiveTitle.toUpperCase()
                    tint: KestrinTheme.adaptive.textMuted
                }
                Repeater {
                    model: vm.inactive
                    delegate: TemplateTile {}
                }
            }
        }
    }

    KestrinBottomSheet {
        id: templateSheet
        objectName: "templateSheetHost"
        property string templateId
        sheetContent: Component {
            FeeTemplateSheet {
                templateId: templateSheet.templateId
            }
        }
    }
}
