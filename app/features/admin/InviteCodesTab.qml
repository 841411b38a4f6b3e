import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The invite codes tab: the form that generates a staff invite code (and
// e-mails it when an address is given), and the school's open codes.
Item {
    id: root
    objectName: "inviteCodesTab"

    property string schoolId

    InviteCodesViewModel {
        id: vm
        schoolId: root.schoolId
        onMessage: text => SnackBar.show(text)
        onCodeGenerated: (code, role, emailSent) => codeDialog.show(code, role, emailSent)
    }
    KestrinCachedNotice { floating: true; shown: vm.state.fromCache }

    KestrinListView {
        id: list
        objectName: "inviteCodeList"
        anchors.fill: parent
        clip: true
        bottomMargin: KestrinTheme.spacing.xl
        spacing: KestrinTheme.spacing.s
        model: vm.codes

        header: ColumnLayout {
            x: (list.width - width) / 2
            width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
            spacing: KestrinTheme.spacing.m

            Item { implicitHeight: KestrinTheme.spacing.s }

            RowLayout {
                spacing: KestrinTheme.spacing.s
                KestrinIcon { name: "person_add"; color: KestrinTheme.scheme.primary }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Generate Staff Invite Code")
                    wrapMode: Text.Wrap
                    font: KestrinTheme.text.titleMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
            }
            Label {
                text: qsTr("Role")
                font: KestrinTheme.input.labelStyle.font
                color: KestrinTheme.input.labelStyle.color
            }
            Flow {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.roles
                    delegate: KestrinChip {
                        required property string value
                        required property string label
                        objectName: "inviteRole_" + value
                        text: label
                        selected: vm.role === value
                        accent: KestrinTheme.scheme.primary
                        onClicked: vm.chooseRole(value)
                    }
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: vm.showsClass && vm.classesLoading
                indeterminate: true
            }
            KestrinDropdownField {
                objectName: "inviteClassField"
                Layout.fillWidth: true
                visible: vm.showsClass && !vm.classesLoading && !vm.classesFailed
                label: qsTr("Assign to class (optional)")
                iconName: "class"
                model: vm.classChoices
                value: vm.classId
                onActivated: value => vm.chooseClass(value)
            }
            KestrinTextField {
                objectName: "inviteEmailField"
                Layout.fillWidth: true
                label: qsTr("Invite email (optional)")
                iconName: "email"
                placeholderText: qsTr("e.g. teacher@yourschool.co.za")
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: vm.email
                onTextEdited: vm.email = text
            }
            KestrinBusyButton {
                objectName: "generateInviteButton"
                Layout.fillWidth: true
                text: qsTr("Generate Invite Code")
                iconName: "add"
                spinnerReplacesIcon: true
                busy: vm.busy
                onClicked: vm.generate()
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.s
                implicitHeight: KestrinTheme.divider.thickness
                color: KestrinTheme.divider.color
            }
            ShimmerList {
                Layout.fillWidth: true
                visible: vm.state.loading && !vm.state.hasData
                count: 3
                itemHeight: 72
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: vm.state.hasError && !vm.state.hasData
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Error: %1").arg(vm.state.error)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            ColumnLayout {
                objectName: "emptyInvites"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.xl
                visible: vm.state.hasData && list.count === 0
                spacing: KestrinTheme.spacing.m
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 72
                    implicitHeight: 72
                    radius: width / 2
                    color: KestrinTheme.adaptive.successTint
                    KestrinIcon { anchors.centerIn: parent; name: "vpn_key"; size: 32; color: KestrinTheme.scheme.primary }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("No active invite codes")
                    font: KestrinTheme.text.titleMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
            }
            Item { implicitHeight: KestrinTheme.spacing.xs }
        }

        delegate: Rectangle {
            id: card
            required property string code
            required property string detail
            required property string expiry
            required property bool urgent

            objectName: "inviteCodeCard"
            x: (list.width - width) / 2
            width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
            implicitHeight: cardRow.implicitHeight + KestrinTheme.spacing.m * 2
            radius: KestrinTheme.radius.card
            color: KestrinTheme.card.color
            border.width: KestrinTheme.divider.thickness
            border.color: KestrinTheme.adaptive.outlineVariant

            RowLayout {
                id: cardRow
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: KestrinTheme.spacing.l; rightMargin: KestrinTheme.spacing.s }
                spacing: KestrinTheme.spacing.m
                KestrinIcon { name: "vpn_key"; color: KestrinTheme.scheme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    KestrinCodeText {
                        objectName: "inviteCodeText"
                        text: card.code
                        copyable: false
                        size: KestrinTheme.text.titleMedium.font.pixelSize
                        letterSpacing: 2
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: card.detail
                        elide: Text.ElideRight
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "inviteExpiry"
                        visible: card.expiry !== ""
                        text: card.expiry
                        font: KestrinTheme.text.bodySmall.font
                        color: card.urgent ? KestrinTheme.pieces.destructive : KestrinTheme.adaptive.textMuted
                    }
                }
                ToolButton {
                    objectName: "copyInviteCode"
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Copy")
                    contentItem: KestrinIcon { name: "content_copy"; color: KestrinTheme.scheme.primary }
                    onClicked: {
                        if (cardCode.copy())
                            SnackBar.show(qsTr("Copied!"), { duration: SnackBar.Short })
                    }
                    KestrinCodeText { id: cardCode; visible: false; text: card.code }
                }
                ToolButton {
                    objectName: "revokeInviteCode"
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Revoke")
                    contentItem: KestrinIcon { name: "delete_outline"; color: KestrinTheme.pieces.destructive }
                    onClicked: revokeDialog.ask(yes => { if (yes) vm.revoke(card.code) })
                }
            }
        }
    }

    KestrinConfirmDialog {
        id: revokeDialog
        title: qsTr("Revoke Code?")
        text: qsTr("This invite code will be deactivated and can no longer be used.")
        confirmLabel: qsTr("Revoke")
        destructive: true
    }

    Dialog {
        id: codeDialog
        objectName: "inviteCodeDialog"

        property string code
        property string role
        property bool emailSent

        function show(code, role, emailSent) {
            codeDialog.code = code
            codeDialog.role = role
            codeDialog.emailSent = emailSent
            open()
        }

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        width: parent ? Math.min(parent.width - 2 * KestrinTheme.spacing.xl, KestrinTheme.overlay.dialogMaxWidth) : 0
        padding: KestrinTheme.spacing.xl
        topPadding: KestrinTheme.spacing.l
        title: qsTr("Invite Code Generated")
        onClosed: vm.dialogClosed()

        Overlay.modal: Rectangle { color: KestrinTheme.overlay.scrim }
        background: Rectangle {
            color: KestrinTheme.overlay.dialogBackground
            radius: KestrinTheme.radius.dialog
        }
        header: Label {
            textFormat: Text.PlainText
            text: codeDialog.title
            wrapMode: Text.Wrap
            font: KestrinTheme.text.headlineSmall.font
            color: KestrinTheme.text.headlineSmall.color
            leftPadding: KestrinTheme.spacing.xl
            rightPadding: KestrinTheme.spacing.xl
            topPadding: KestrinTheme.spacing.xl
        }
        contentItem: ColumnLayout {
            spacing: KestrinTheme.spacing.m
            Label {
                Layout.fillWidth: true
                text: qsTr("Share this code with the staff member:")
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: dialogCode.implicitHeight + KestrinTheme.spacing.l * 2
                radius: KestrinTheme.radius.field
                color: KestrinTheme.adaptive.successTint
                KestrinCodeText {
                    id: dialogCode
                    objectName: "dialogInviteCode"
                    anchors.centerIn: parent
                    text: codeDialog.code
                    copyable: false
                    size: KestrinTheme.fontSize.issuedCode
                    letterSpacing: 4
                    color: KestrinTheme.pieces.issuedCode
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: vm.validityLine(codeDialog.role)
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            RowLayout {
                objectName: "inviteEmailSent"
                visible: codeDialog.emailSent
                spacing: KestrinTheme.spacing.xs
                KestrinIcon { name: "email"; size: 16; color: KestrinTheme.scheme.primary }
                Label {
                    objectName: "inviteEmailSentText"
                    text: qsTr("Invite email sent")
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.readable(KestrinTheme.scheme.primary, KestrinTheme.overlay.dialogBackground,
                                                 KestrinTheme.textGrounds)
                }
            }
        }
        footer: KestrinDialogActions {
            cancelLabel: qsTr("Copy")
            confirmLabel: qsTr("Done")
            onCancelClicked: {
                if (dialogCode.copy())
                    SnackBar.show(qsTr("Code copied to clipboard"))
            }
            onConfirmClicked: codeDialog.close()
        }
    }
}
