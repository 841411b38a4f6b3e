import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Families

// One family: the header, its codes, notes and outstanding balance, its
// children and parents, a medical summary and its invoices. (No
// "ComponentBehavior: Bound": the dialogs are made by Loaders.)
KestrinScaffold {
    id: screen
    objectName: "familyDetailScreen"

    property string familyId
    readonly property var router: StackView.view ? StackView.view.router : null

    title: vm.title
    // The parent record the edit sheet opens on.
    property string editingParentId

    actions: [
        ToolButton {
            objectName: "editFamily"
            visible: vm.hasRecord && vm.isAdmin
            Accessible.name: qsTr("Edit Family")
            onClicked: editFamilySheet.show(null)
            KestrinIcon { anchors.centerIn: parent; name: "edit" }
        }
    ]

    function editParent(parentId) {
        screen.editingParentId = parentId
        editParentSheet.show(null)
    }

    FamilyDetailViewModel {
        id: vm
        familyId: screen.familyId
        onMessage: (text) => SnackBar.show(text)
        onCopied: (text) => SnackBar.show(text, { duration: SnackBar.Medium })
        onDebtorCodeSaved: debtorDialog.dismiss()
    }

    function open(location) {
        const view = screen.StackView.view
        if (view && view.router)
            view.router.push(location)
    }

    component SectionHeader: RowLayout {
        id: section
        property string title
        property string actionText
        signal action()
        Layout.fillWidth: true
        Layout.topMargin: KestrinTheme.spacing.m
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: section.title.toUpperCase()
            font: KestrinTheme.pieces.sectionLabel.font
            color: KestrinTheme.pieces.sectionLabel.color
        }
        KestrinBusyButton {
            objectName: section.objectName + "Action"
            visible: section.actionText !== ""
            flat: true
            iconName: "add"
            text: section.actionText
            onClicked: section.action()
        }
    }

    component EmptyTile: Rectangle {
        id: empty
        property string iconName
        property string text
        Layout.fillWidth: true
        implicitHeight: emptyRow.implicitHeight + 2 * KestrinTheme.spacing.m
        radius: KestrinTheme.radius.card
        color: KestrinTheme.adaptive.surfaceVariant
        RowLayout {
            id: emptyRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: empty.iconName; color: KestrinTheme.adaptive.textMuted }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: empty.text
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
    }

    component Badge: Rectangle {
        id: badge
        property string text
        property color tone
        implicitWidth: badgeLabel.implicitWidth + 2 * KestrinTheme.spacing.s
        implicitHeight: badgeLabel.implicitHeight + KestrinTheme.spacing.xs
        radius: height / 2
        color: KestrinTheme.withOpacity(tone, 0.2)
        Label {
            textFormat: Text.PlainText
            id: badgeLabel
            anchors.centerIn: parent
            text: badge.text
            font: KestrinTheme.pieces.badge.font
            color: KestrinTheme.adaptive.textPrimary
        }
    }

    // Pulling the page down reloads the family, its children, parents and
    // invoices at once; the sections keep what they show until the new data
    // comes.
    KestrinPullToRefresh {
        objectName: "familyDetailRefresh"
        anchors.fill: parent
        onRefresh: vm.refresh()

        Flickable {
            id: flick
            objectName: "familyDetailFlick"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 2 * KestrinTheme.spacing.xl
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(KestrinTheme.spacing.l, (flick.width - width) / 2)
                y: KestrinTheme.spacing.l
                width: Math.min(flick.width - 2 * KestrinTheme.spacing.l, 880)
                spacing: KestrinTheme.spacing.m

                // Some of what the page shows is the copy kept on this
                // machine (the backend was slow or could not be reached),
                // until the backend's own arrives.
                KestrinCachedNotice { Layout.fillWidth: true; shown: vm.fromCache }

                // Header.
                RowLayout {
                    visible: vm.hasRecord
                    spacing: KestrinTheme.spacing.m
                    Rectangle {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.withOpacity(vm.accentColour, 0.2)
                        Label {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: vm.initial
                            font: KestrinTheme.text.headlineSmall.font
                            color: vm.accentColour
                        }
                    }
                    ColumnLayout {
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            textFormat: Text.PlainText
                            text: vm.title
                            font: KestrinTheme.text.titleLarge.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "familyCounts"
                            text: vm.countsLine
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                }

                // Codes card.
                Rectangle {
                    objectName: "familyCodesCard"
                    Layout.fillWidth: true
                    visible: vm.hasRecord
                    implicitHeight: codes.implicitHeight + 2 * KestrinTheme.spacing.l
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color
                    border.width: KestrinTheme.divider.thickness
                    border.color: KestrinTheme.adaptive.outlineVariant
                    ColumnLayout {
                        id: codes
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
                        spacing: KestrinTheme.spacing.m
                        RowLayout {
                            visible: vm.debtorCode !== ""
                            spacing: KestrinTheme.spacing.m
                            KestrinIcon { name: "sell" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    text: qsTr("Debtor Code")
                                    font: KestrinTheme.text.labelMedium.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                                KestrinCodeText { text: vm.debtorCode; copyable: false }
                            }
                            ToolButton {
                                objectName: "editDebtorCode"
                                contentItem: KestrinIcon { name: "edit" }
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Edit debtor code")
                                onClicked: debtorDialog.ask(() => {}, vm.debtorCode)
                            }
                            ToolButton {
                                objectName: "copyDebtorCode"
                                contentItem: KestrinIcon { name: "content_copy" }
                                onClicked: vm.copyDebtorCode()
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            visible: vm.debtorCode !== "" && vm.familyCode !== ""
                            implicitHeight: KestrinTheme.divider.thickness
                            color: KestrinTheme.divider.color
                        }
                        RowLayout {
                            visible: vm.familyCode !== ""
                            spacing: KestrinTheme.spacing.m
                            KestrinIcon { name: "link" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    text: qsTr("Family Code (share with parents)")
                                    font: KestrinTheme.text.labelMedium.font
                                    color: KestrinTheme.adaptive.textSecondary
                                }
                                KestrinCodeText {
                                    objectName: "familyCode"
                                    text: vm.familyCode
                                    copyable: false
                                    color: vm.accentColour
                                }
                            }
                            ToolButton {
                                objectName: "regenerateFamilyCode"
                                contentItem: KestrinIcon { name: "refresh" }
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Generate new code")
                                onClicked: regenerateDialog.ask((yes) => { if (yes) vm.regenerateFamilyCode() })
                            }
                            ToolButton {
                                objectName: "copyFamilyCode"
                                contentItem: KestrinIcon { name: "content_copy" }
                                onClicked: vm.copyFamilyCode()
                            }
                        }
                    }
                }

                // Notes.
                Rectangle {
                    Layout.fillWidth: true
                    visible: vm.hasRecord && vm.notes !== ""
                    implicitHeight: notesRow.implicitHeight + 2 * KestrinTheme.spacing.m
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.withOpacity(vm.cautionColour, 0.14)
                    border.width: KestrinTheme.divider.thickness
                    border.color: vm.cautionColour
                    RowLayout {
                        id: notesRow
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: KestrinTheme.spacing.m }
                        spacing: KestrinTheme.spacing.s
                        KestrinIcon { name: "info"; color: vm.cautionColour }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: vm.notes
                            wrapMode: Text.Wrap
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                    }
                }

                // Outstanding balance.
                ItemDelegate {
                    id: outstanding
                    objectName: "outstandingCard"
                    Layout.fillWidth: true
                    visible: vm.showsOutstanding
                    padding: KestrinTheme.spacing.l
                    onClicked: screen.open("/billing/invoices")
                    background: Rectangle {
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.withOpacity(vm.alertColour, outstanding.hovered ? 0.24 : 0.16)
                        border.width: KestrinTheme.divider.thickness
                        border.color: vm.alertColour
                    }
                    contentItem: RowLayout {
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon { name: "receipt_long"; color: vm.alertColour }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Outstanding Balance")
                            font: KestrinTheme.text.titleSmall.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "outstandingAmount"
                            text: vm.outstandingText
                            font: KestrinTheme.text.titleMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        KestrinIcon { name: "chevron_right"; color: KestrinTheme.adaptive.textMuted }
                    }
                }

                // Children.
                SectionHeader {
                    objectName: "childrenSection"
                    title: qsTr("Children")
                    actionText: vm.isAdmin ? qsTr("Link Child") : ""
                    onAction: linkChildSheet.show(null)
                }
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; visible: vm.childrenState.loading; running: visible }
                Label {
                    textFormat: Text.PlainText
                    visible: vm.childrenState.hasError && !vm.childrenState.hasData
                    text: qsTr("Error: %1").arg(vm.childrenState.error)
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                EmptyTile {
                    visible: vm.childrenState.hasData && vm.childCount === 0
                    iconName: "child_care"
                    text: qsTr("No children linked to this family yet")
                }
                Repeater {
                    model: vm.children
                    delegate: ItemDelegate {
                        id: childTile
                        required property string childId
                        required property string fullName
                        required property string initials
                        required property string photoUrl
                        required property string classText
                        required property string ageText
                        objectName: "familyChild-" + childId
                        Layout.fillWidth: true
                        padding: KestrinTheme.spacing.m
                        onClicked: screen.open(vm.childLocation(childTile.childId))
                        background: Rectangle {
                            radius: KestrinTheme.radius.card
                            color: childTile.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.card.color
                            border.width: KestrinTheme.divider.thickness
                            border.color: KestrinTheme.adaptive.outlineVariant
                        }
                        contentItem: RowLayout {
                            spacing: KestrinTheme.spacing.m
                            KestrinAvatar {
                                readonly property real size: 40
                                radius: size / 2
                                avatarUrl: childTile.photoUrl
                                initials: childTile.initials
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: childTile.fullName; font: KestrinTheme.text.titleSmall.font; color: KestrinTheme.adaptive.textPrimary }
                                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: childTile.classText; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                            }
                            Label { textFormat: Text.PlainText; text: childTile.ageText; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                            // Editing happens on the child's profile.
                            ToolButton {
                                objectName: "editChild-" + childTile.childId
                                contentItem: KestrinIcon { name: "edit" }
                                Accessible.name: qsTr("Edit")
                                onClicked: screen.open(vm.childLocation(childTile.childId))
                            }
                            ToolButton {
                                objectName: "unlink-" + childTile.childId
                                visible: vm.isAdmin
                                contentItem: KestrinIcon { name: "link_off"; color: vm.alertColour }
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Remove from family")
                                onClicked: {
                                    const id = childTile.childId
                                    unlinkDialog.text = qsTr("Unlink %1 from this family?\n\nThe child will not be deleted, just removed from this family.").arg(childTile.fullName)
                                    unlinkDialog.ask((yes) => { if (yes) vm.unlinkChild(id) })
                                }
                            }
                        }
                    }
                }

                // Parents.
                SectionHeader {
                    objectName: "parentsSection"
                    title: qsTr("Parents / Guardians")
                    actionText: vm.isAdmin ? qsTr("Add Parent") : ""
                    onAction: addParentSheet.show(null)
                }
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; visible: vm.parentsState.loading; running: visible }
                Label {
                    textFormat: Text.PlainText
                    visible: vm.parentsState.hasError && !vm.parentsState.hasData
                    text: qsTr("Error: %1").arg(vm.parentsState.error)
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                EmptyTile {
                    visible: vm.parentsState.hasData && vm.parentCount === 0
                    iconName: "person"
                    text: qsTr("No parents added yet")
                }
                Repeater {
                    model: vm.parents
                    delegate: Rectangle {
                        id: parentTile
                        required property string parentId
                        required property string fullName
                        required property string initial
                        required property string relationship
                        required property string email
                        required property string phone
                        required property bool primary
                        required property bool billingContact
                        required property bool emergency
                        required property bool appLinked
                        Layout.fillWidth: true
                        implicitHeight: parentColumn.implicitHeight + 2 * KestrinTheme.spacing.m
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.card.color
                        border.width: KestrinTheme.divider.thickness
                        border.color: KestrinTheme.adaptive.outlineVariant
                        TapHandler {
                            enabled: vm.isAdmin
                            onTapped: screen.editParent(parentTile.parentId)
                        }
                        ColumnLayout {
                            id: parentColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.m }
                            spacing: KestrinTheme.spacing.s
                            RowLayout {
                                spacing: KestrinTheme.spacing.m
                                Rectangle {
                                    implicitWidth: 40
                                    implicitHeight: 40
                                    radius: KestrinTheme.radius.chip
                                    color: KestrinTheme.withOpacity(vm.accentColour, 0.2)
                                    Label { textFormat: Text.PlainText; anchors.centerIn: parent; text: parentTile.initial; font: KestrinTheme.text.titleMedium.font; color: vm.accentColour }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: parentTile.fullName; font: KestrinTheme.text.titleSmall.font; color: KestrinTheme.adaptive.textPrimary }
                                    Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: parentTile.relationship; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                                }
                                ToolButton {
                                    objectName: "editParent-" + parentTile.parentId
                                    visible: vm.isAdmin
                                    contentItem: KestrinIcon { name: "edit" }
                                    onClicked: screen.editParent(parentTile.parentId)
                                }
                                ToolButton {
                                    objectName: "removeParent-" + parentTile.parentId
                                    visible: vm.isAdmin
                                    contentItem: KestrinIcon { name: "delete"; color: vm.alertColour }
                                    onClicked: {
                                        const id = parentTile.parentId
                                        removeDialog.text = parentTile.appLinked
                                            ? qsTr("Remove %1 from this family?\n\nThis will also revoke their app access to the children in this family.").arg(parentTile.fullName)
                                            : qsTr("Remove %1 from this family?").arg(parentTile.fullName)
                                        removeDialog.ask((yes) => { if (yes) vm.removeParent(id) })
                                    }
                                }
                            }
                            KestrinInfoRow { Layout.fillWidth: true; visible: parentTile.email !== ""; iconName: "mail"; label: parentTile.email }
                            KestrinInfoRow { Layout.fillWidth: true; visible: parentTile.phone !== ""; iconName: "phone"; label: parentTile.phone }
                            Flow {
                                Layout.fillWidth: true
                                spacing: KestrinTheme.spacing.xs
                                Badge { visible: parentTile.primary; text: qsTr("Primary Contact"); tone: vm.accentColour }
                                Badge { visible: parentTile.billingContact; text: qsTr("Billing"); tone: vm.cautionColour }
                                Badge { visible: parentTile.emergency; text: qsTr("Emergency"); tone: vm.alertColour }
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: parentTile.appLinked ? qsTr("App linked") : qsTr("Not yet linked to app")
                                font: KestrinTheme.text.labelMedium.font
                                color: parentTile.appLinked ? vm.accentColour : KestrinTheme.adaptive.textMuted
                            }
                        }
                    }
                }

                // Medical summary.
                RowLayout {
                    visible: vm.hasMedical
                    Layout.topMargin: KestrinTheme.spacing.m
                    spacing: KestrinTheme.spacing.s
                    KestrinIcon { name: vm.medicalAlert ? "warning" : "medical_services"; color: vm.medicalAlert ? vm.alertColour : vm.cautionColour }
                    Label { text: qsTr("Medical Summary"); font: KestrinTheme.text.titleSmall.font; color: KestrinTheme.adaptive.textPrimary }
                }
                Rectangle {
                    objectName: "medicalSummary"
                    Layout.fillWidth: true
                    visible: vm.hasMedical
                    implicitHeight: medicalColumn.implicitHeight + 2 * KestrinTheme.spacing.m
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.withOpacity(vm.medicalAlert ? vm.alertColour : vm.cautionColour, 0.14)
                    border.width: KestrinTheme.divider.thickness
                    border.color: vm.medicalAlert ? vm.alertColour : vm.cautionColour
                    ColumnLayout {
                        id: medicalColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.m }
                        spacing: KestrinTheme.spacing.xs
                        Repeater {
                            model: vm.medical
                            delegate: RowLayout {
                                id: medicalRow
                                required property string text
                                required property string severityLabel
                                required property bool severe
                                spacing: KestrinTheme.spacing.s
                                Badge { visible: medicalRow.severityLabel !== ""; text: medicalRow.severityLabel; tone: medicalRow.severe ? vm.alertColour : vm.cautionColour }
                                KestrinIcon { visible: medicalRow.severityLabel === ""; name: "health_and_safety"; color: KestrinTheme.adaptive.textSecondary }
                                Label { textFormat: Text.PlainText; text: medicalRow.text; font: KestrinTheme.text.bodyMedium.font; color: KestrinTheme.adaptive.textPrimary }
                            }
                        }
                    }
                }

                // Billing.
                SectionHeader { title: qsTr("Billing") }
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; visible: vm.billingState.loading; running: visible }
                EmptyTile {
                    visible: vm.billingState.hasData && vm.lineCount === 0
                    iconName: "receipt_long"
                    text: qsTr("No invoices for this family yet")
                }
                Repeater {
                    model: vm.billing
                    delegate: RowLayout {
                        id: billingTile
                        required property string text
                        required property string amountText
                        required property color colour
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.s
                        Rectangle { implicitWidth: 10; implicitHeight: 10; radius: width / 2; color: billingTile.colour }
                        Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: billingTile.text; elide: Text.ElideRight; font: KestrinTheme.text.bodyMedium.font; color: KestrinTheme.adaptive.textPrimary }
                        Label { textFormat: Text.PlainText; text: billingTile.amountText; font: KestrinTheme.text.titleSmall.font; color: billingTile.colour }
                    }
                }
                Label { textFormat: Text.PlainText; visible: vm.moreText !== ""; text: vm.moreText; font: KestrinTheme.text.bodySmall.font; color: vm.alertColour }
                Label { textFormat: Text.PlainText; visible: vm.paidText !== ""; text: vm.paidText; font: KestrinTheme.text.bodySmall.font; color: vm.accentColour }
            }
        }
    }

    KestrinTextInputDialog {
        id: debtorDialog
        objectName: "debtorCodeDialog"
        title: qsTr("Edit Debtor Code")
        label: qsTr("Debtor code")
        placeholderText: qsTr("e.g. 1001")
        inputMethodHints: Qt.ImhDigitsOnly
        // The update runs while the dialog stays open; it closes when saved.
        closeOnConfirm: false
        busy: vm.savingDebtorCode
        onSubmitted: (text) => vm.saveDebtorCode(text)
    }

    KestrinConfirmDialog {
        id: regenerateDialog
        objectName: "regenerateDialog"
        title: qsTr("Regenerate Code?")
        text: qsTr("The old code will stop working immediately. Anyone who hasn’t activated yet will need the new code.")
        confirmLabel: qsTr("Regenerate")
    }

    KestrinConfirmDialog {
        id: unlinkDialog
        objectName: "unlinkDialog"
        title: qsTr("Remove from Family")
        confirmLabel: qsTr("Remove")
        destructive: true
    }

    KestrinConfirmDialog {
        id: removeDialog
        objectName: "removeParentDialog"
        title: qsTr("Remove Parent")
        confirmLabel: qsTr("Remove")
        destructive: true
    }

    KestrinBottomSheet {
        id: editFamilySheet
        objectName: "editFamilySheet"
        sheetContent: Component {
            EditFamilySheet {
                familyId: screen.familyId
                familyName: vm.title
                familyNotes: vm.notes
            }
        }
    }

    KestrinBottomSheet {
        id: linkChildSheet
        objectName: "linkChildSheet"
        sizing: SheetController.Fraction
        heightFraction: 0.7
        sheetContent: Component {
            LinkChildSheet { familyId: screen.familyId }
        }
    }

    KestrinBottomSheet {
        id: addParentSheet
        objectName: "addParentSheet"
        sheetContent: Component {
            ParentSheet { familyId: screen.familyId; accent: vm.accentColour }
        }
    }

    KestrinBottomSheet {
        id: editParentSheet
        objectName: "editParentSheet"
        sheetContent: Component {
            ParentSheet { familyId: screen.familyId; parentId: screen.editingParentId; accent: vm.accentColour }
        }
    }

    KestrinNotFound {
        anchors.fill: parent
        z: 2
        visible: vm.notFound
        router: screen.router
    }
}
