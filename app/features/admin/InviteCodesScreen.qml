import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// Parent invite codes: generate a code for a child of the school, copy it,
// and the school's codes not used yet, each with its expiry.
KestrinScaffold {
    id: screen
    objectName: "inviteCodesScreen"
    title: qsTr("Parent Invite Codes")

    ParentInviteCodesViewModel {
        id: vm
        onMessage: text => SnackBar.show(text)
    }
    KestrinCachedNotice { floating: true; shown: vm.codesState.fromCache }

    function copyCode(code) {
        copier.text = code
        if (copier.copy())
            SnackBar.show(qsTr("Code copied!"), { floating: true, duration: SnackBar.Short })
    }
    KestrinCodeText { id: copier; visible: false }

    ShimmerList {
        anchors { fill: parent; margins: KestrinTheme.spacing.l }
        visible: vm.userLoading
        count: 3
        itemHeight: 72
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: vm.userError !== ""
        text: qsTr("Error: %1").arg(vm.userError)
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    ColumnLayout {
        anchors.fill: parent
        visible: vm.hasSchool
        spacing: 0

        // Generate.
        ProgressBar {
            Layout.fillWidth: true
            visible: vm.childrenState.loading && !vm.childrenState.hasData
            indeterminate: true
        }
        ColumnLayout {
            id: generate
            objectName: "generateSection"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.leftMargin: KestrinTheme.spacing.l
            Layout.rightMargin: KestrinTheme.spacing.l
            Layout.topMargin: KestrinTheme.spacing.l
            Layout.bottomMargin: KestrinTheme.spacing.l
            visible: vm.childrenState.hasData
            spacing: KestrinTheme.spacing.m

            Label {
                Layout.fillWidth: true
                text: qsTr("Generate Invite Code")
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTr("Select a child to generate a code their parent can use to link their account.")
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            ItemDelegate {
                id: childSelector
                objectName: "childSelector"
                Layout.fillWidth: true
                padding: KestrinTheme.spacing.m
                background: Rectangle {
                    radius: KestrinTheme.radius.field
                    color: childSelector.hovered ? KestrinTheme.adaptive.surfaceVariant : KestrinTheme.input.fill
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "child_care"; color: KestrinTheme.scheme.primary }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "selectedChildText"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: vm.selectedChildName !== "" ? vm.selectedChildName : qsTr("Tap to select a child…")
                        font: vm.selectedChildName !== "" ? KestrinTheme.text.titleSmall.font : KestrinTheme.text.bodyLarge.font
                        color: vm.selectedChildName !== "" ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textMuted
                    }
                    KestrinIcon { name: "arrow_drop_down"; color: KestrinTheme.adaptive.textSecondary }
                }
                onClicked: {
                    vm.resetPicker()
                    picker.show((childId, answered) => { if (answered) vm.selectedChildId = childId })
                }
            }
            KestrinBusyButton {
                objectName: "generateCodeButton"
                Layout.fillWidth: true
                iconName: "token"
                spinnerReplacesIcon: true
                text: qsTr("Generate Code")
                busy: vm.generating
                enabled: vm.selectedChildId !== "" && !vm.generating
                onClicked: vm.generate()
            }
            Rectangle {
                objectName: "lastCodeBox"
                Layout.fillWidth: true
                visible: vm.lastCode !== ""
                implicitHeight: lastRow.implicitHeight + KestrinTheme.spacing.m * 2
                radius: KestrinTheme.radius.card
                color: KestrinTheme.adaptive.primaryTint
                RowLayout {
                    id: lastRow
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.m
                    spacing: KestrinTheme.spacing.m
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KestrinTheme.spacing.xs
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: vm.lastCodeChild
                            elide: Text.ElideRight
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        KestrinCodeText {
                            objectName: "lastCodeText"
                            Layout.fillWidth: true
                            text: vm.lastCode
                            size: KestrinTheme.text.titleLarge.font.pixelSize
                            letterSpacing: KestrinTheme.pieces.codeLetterSpacing * 1.5
                            color: KestrinTheme.pieces.issuedCode
                            copyable: false
                        }
                    }
                    ToolButton {
                        objectName: "copyLastCode"
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Copy")
                        contentItem: KestrinIcon { name: "content_copy"; color: KestrinTheme.scheme.primary }
                        onClicked: screen.copyCode(vm.lastCode)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: KestrinTheme.divider.thickness
            color: KestrinTheme.divider.color
        }

        // The codes.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ShimmerList {
                anchors { fill: parent; margins: KestrinTheme.spacing.l }
                visible: vm.codesState.loading && !vm.codesState.hasData
                count: 3
                itemHeight: 72
            }
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: vm.codesState.hasError && !vm.codesState.hasData
                text: qsTr("Error: %1").arg(vm.codesState.error)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinEmptyState {
                objectName: "noInviteCodes"
                anchors.fill: parent
                visible: vm.codesState.hasData && codeList.count === 0
                icon: "qr_code"
                title: qsTr("No active invite codes")
                subtitle: qsTr("Generate a code above to invite parents")
            }
            KestrinListView {
                id: codeList
                objectName: "inviteCodeList"
                anchors.fill: parent
                visible: vm.codesState.hasData && count > 0
                clip: true
                topMargin: KestrinTheme.spacing.m
                bottomMargin: KestrinTheme.spacing.l
                spacing: KestrinTheme.spacing.s
                model: vm.codes
                header: Label {
                    textFormat: Text.PlainText
                    x: (codeList.width - width) / 2
                    width: Math.min(codeList.width - KestrinTheme.spacing.l * 2, 720)
                    bottomPadding: KestrinTheme.spacing.s
                    text: vm.codesTitle
                    font: KestrinTheme.text.titleSmall.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                delegate: Rectangle {
                    id: tile
                    required property string codeId
                    required property string code
                    required property string childName
                    required property string badgeText
                    required property string badgeKind

                    objectName: "inviteCodeTile"
                    x: (codeList.width - width) / 2
                    width: Math.min(codeList.width - KestrinTheme.spacing.l * 2, 720)
                    implicitHeight: tileRow.implicitHeight + KestrinTheme.spacing.m * 2
                    radius: KestrinTheme.radius.card
                    color: KestrinTheme.card.color
                    border.width: KestrinTheme.divider.thickness
                    border.color: KestrinTheme.adaptive.outlineVariant

                    readonly property color badgeColour: badgeKind === "expired" ? KestrinTheme.adaptive.textMuted
                                                       : badgeKind === "soon" ? KestrinTheme.pieces.destructive
                                                       : KestrinTheme.scheme.primary
                    readonly property color badgeFill: badgeKind === "expired" ? KestrinTheme.adaptive.surfaceVariant
                                                     : badgeKind === "soon" ? KestrinTheme.withOpacity(KestrinTheme.pieces.destructive, 0.10)
                                                     : KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.08)

                    RowLayout {
                        id: tileRow
                        anchors.fill: parent
                        anchors.margins: KestrinTheme.spacing.m
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon { name: "key"; color: KestrinTheme.scheme.primary }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: KestrinTheme.spacing.xs
                            KestrinCodeText {
                                Layout.fillWidth: true
                                text: tile.code
                                size: KestrinTheme.text.titleMedium.font.pixelSize
                                color: KestrinTheme.scheme.primary
                                copyable: false
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tile.childName
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodyMedium.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            Rectangle {
                                objectName: "expiryBadge"
                                visible: tile.badgeText !== ""
                                implicitWidth: badgeLabel.implicitWidth + KestrinTheme.spacing.s * 2
                                implicitHeight: badgeLabel.implicitHeight + KestrinTheme.spacing.xs
                                radius: height / 2
                                color: tile.badgeFill
                                Label {
                                    id: badgeLabel
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: tile.badgeText
                                    font: KestrinTheme.text.labelSmall.font
                                    color: KestrinTheme.readable(tile.badgeColour, tile.badgeFill, KestrinTheme.textGrounds)
                                }
                            }
                        }
                        ToolButton {
                            objectName: "copyInviteCode"
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Copy")
                            contentItem: KestrinIcon { name: "content_copy"; color: KestrinTheme.scheme.primary }
                            onClicked: screen.copyCode(tile.code)
                        }
                    }
                }
            }
        }
    }

    KestrinBottomSheet {
        id: picker
        objectName: "childPickerSheet"
        sizing: SheetController.Fraction
        heightFraction: 0.85
        sheetContent: Component {
            Item {
                property KestrinBottomSheet sheet
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.l
                    anchors.topMargin: 0
                    spacing: KestrinTheme.spacing.s
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Select Child")
                        font: KestrinTheme.text.titleLarge.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    KestrinSearchField {
                        objectName: "pickerSearch"
                        Layout.fillWidth: true
                        autoFocus: true
                        placeholderText: qsTr("Search by name…")
                        onSearched: text => vm.pickerQuery = text
                    }
                    KestrinListView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 34
                        visible: vm.pickerShowsChips
                        orientation: ListView.Horizontal
                        spacing: KestrinTheme.spacing.s
                        clip: true
                        model: vm.pickerChips
                        delegate: KestrinChip {
                            required property string classId
                            required property string label
                            kind: KestrinChips.Filter
                            text: label
                            selected: vm.pickerClass === classId
                            accent: KestrinTheme.scheme.primary
                            onClicked: vm.pickerClass = classId
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "pickerCount"
                        Layout.fillWidth: true
                        text: vm.pickerCountText
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Label {
                            anchors.centerIn: parent
                            visible: pickerList.count === 0
                            text: qsTr("No children found")
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                        KestrinListView {
                            id: pickerList
                            anchors.fill: parent
                            model: vm.pickerChildren
                            delegate: ItemDelegate {
                                id: pickRow
                                required property string childId
                                required property string name
                                required property string initials
                                required property string photoUrl
                                required property string age
                                objectName: "pick_" + pickRow.childId
                                width: pickerList.width
                                contentItem: RowLayout {
                                    spacing: KestrinTheme.spacing.m
                                    KestrinAvatar { avatarUrl: pickRow.photoUrl; initials: pickRow.initials }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0
                                        Label {
                                            textFormat: Text.PlainText
                                            Layout.fillWidth: true
                                            text: pickRow.name
                                            elide: Text.ElideRight
                                            font: KestrinTheme.text.titleSmall.font
                                            color: KestrinTheme.adaptive.textPrimary
                                        }
                                        Label {
                                            textFormat: Text.PlainText
                                            Layout.fillWidth: true
                                            text: pickRow.age
                                            font: KestrinTheme.text.bodySmall.font
                                            color: KestrinTheme.adaptive.textSecondary
                                        }
                                    }
                                }
                                onClicked: picker.finish(pickRow.childId)
                            }
                        }
                    }
                }
            }
        }
    }
}
