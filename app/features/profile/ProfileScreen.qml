import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Profile

// The signed-in user's own account: photo, name and birthday, role and
// school, the app's theme and language, the password, an update check,
// signing out and deleting the account.
KestrinScaffold {
    id: screen
    objectName: "profileScreen"
    showAppBar: false

    readonly property ProfileViewModel viewModel: vm

    ProfileViewModel {
        id: vm
        onMessage: text => SnackBar.show(text)
    }

    // Shown again (its branch chosen again): the account as it is now.
    property bool _shownBefore: false
    Component.onCompleted: _shownBefore = visible
    onVisibleChanged: {
        if (!visible)
            return;
        if (_shownBefore)
            vm.readAgain();
        _shownBefore = true;
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !vm.hasUser
        running: visible
    }

    // The page is made in the background, between frames, as it opens.
    Loader {
        objectName: "profileContent"
        anchors.fill: parent
        asynchronous: true
        visible: vm.hasUser && status === Loader.Ready
        sourceComponent: Component {
            Flickable {
                id: flick
                objectName: "profileList"
                contentWidth: width
                contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl
                boundsBehavior: Flickable.DragOverBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: page
                    width: flick.width
                    spacing: KestrinTheme.spacing.l

                    ProfileHeader {
                        Layout.fillWidth: true
                        vm: screen.viewModel
                        showBack: screen.showBack
                        onBackClicked: screen.goBack()
                    }

                    ColumnLayout {
                        id: body
                        Layout.alignment: Qt.AlignHCenter
                        Layout.fillWidth: false
                        Layout.preferredWidth: Math.min(page.width - KestrinTheme.spacing.xl * 2, 680)
                        spacing: KestrinTheme.spacing.m

                        KestrinSectionLabel { Layout.fillWidth: true; text: qsTr("Personal Information") }
                        KestrinInfoCard {
                            Layout.fillWidth: true
                            padding: KestrinTheme.spacing.xs
                            spacing: 0
                            ProfileFieldRow {
                                id: emailRow
                                iconName: "email"
                                label: qsTr("Email address")
                                value: vm.email
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.leftMargin: emailRow.leftPadding + emailRow.leadingWidth
                                implicitHeight: KestrinTheme.divider.thickness
                                color: KestrinTheme.divider.color
                            }
                            ProfileFieldRow {
                                objectName: "birthdayRow"
                                iconName: "cake"
                                label: qsTr("Birthday")
                                value: vm.birthdayText
                                muted: !vm.loadingBirthday && !vm.birthdaySet
                                trailingName: "birthdayButton"
                                trailingIcon: vm.birthdaySet ? "edit" : "add_circle_outline"
                                trailingEnabled: !vm.loadingBirthday
                                onTrailingClicked: birthdayPicker.open()
                            }
                        }

                        KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("Work Details") }
                        KestrinInfoCard {
                            Layout.fillWidth: true
                            padding: KestrinTheme.spacing.xs
                            spacing: 0
                            ProfileFieldRow {
                                id: roleRow
                                objectName: "roleRow"
                                iconName: "badge"
                                label: qsTr("Role")
                                value: vm.roleText
                            }
                            Rectangle {
                                visible: vm.schoolName !== ""
                                Layout.fillWidth: true
                                Layout.leftMargin: roleRow.leftPadding + roleRow.leadingWidth
                                implicitHeight: KestrinTheme.divider.thickness
                                color: KestrinTheme.divider.color
                            }
                            ProfileFieldRow {
                                objectName: "schoolRow"
                                visible: vm.schoolName !== ""
                                iconName: "school"
                                label: qsTr("School")
                                value: vm.schoolName
                            }
                        }

                        KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("Appearance") }
                        ThemeSelectorCard { vm: screen.viewModel }
                        LanguageSelectorCard { vm: screen.viewModel }

                        KestrinSectionLabel { Layout.fillWidth: true; Layout.topMargin: KestrinTheme.spacing.s; text: qsTr("Security") }
                        KestrinInfoCard {
                            Layout.fillWidth: true
                            padding: KestrinTheme.spacing.xs
                            spacing: 0
                            ProfileFieldRow {
                                objectName: "changePasswordRow"
                                tappable: true
                                iconName: "lock"
                                label: qsTr("Change Password")
                                value: qsTr("Update your account password")
                                onClicked: passwordSheet.show(null)
                            }
                        }

                        KestrinOutlinedButton {
                            objectName: "checkUpdatesButton"
                            Layout.fillWidth: true
                            Layout.topMargin: KestrinTheme.spacing.m
                            text: qsTr("Check for updates")
                            iconName: "system_update"
                            tint: KestrinTheme.adaptive.textSecondary
                            side: KestrinTheme.adaptive.outline
                            onClicked: vm.checkForUpdates()
                        }
                        KestrinOutlinedButton {
                            objectName: "signOutButton"
                            Layout.fillWidth: true
                            text: qsTr("Sign out")
                            iconName: "logout"
                            tint: KestrinTheme.pieces.destructive
                            side: KestrinTheme.pieces.destructive
                            onClicked: confirmSignOut.ask(yes => { if (yes) vm.signOut() })
                        }
                        KestrinTextButton {
                            objectName: "deleteAccountButton"
                            Layout.fillWidth: true
                            text: qsTr("Delete Account")
                            iconName: "delete_outline"
                            tint: KestrinTheme.pieces.destructive
                            onClicked: confirmDelete.ask(yes => { if (yes) vm.deleteAccount() })
                        }
                    }
                }
            }
        }
    }

    KestrinDatePicker {
        id: birthdayPicker
        objectName: "birthdayPicker"
        firstDate: vm.pickerFirst
        lastDate: vm.pickerLast
        initialDate: vm.pickerStart
        helpText: qsTr("Select your birthday")
        accent: KestrinTheme.chip.accent
        onPicked: date => vm.saveBirthday(date)
    }
    KestrinConfirmDialog {
        id: confirmSignOut
        objectName: "confirmSignOut"
        title: qsTr("Sign out")
        text: qsTr("Are you sure you want to sign out?")
        confirmLabel: qsTr("Sign out")
        destructive: true
    }
    KestrinConfirmDialog {
        id: confirmDelete
        objectName: "confirmDelete"
        title: qsTr("Delete Account")
        text: qsTr("This will permanently delete your Kestrin account and all associated data. This cannot be undone.")
        confirmLabel: qsTr("Delete")
        destructive: true
    }
    KestrinBottomSheet {
        id: passwordSheet
        objectName: "passwordSheet"
        sheetContent: Component { ChangePasswordSheet {} }
    }
}
