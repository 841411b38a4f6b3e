import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Gallery

// Every shared control in its states, in the theme and language in force.
KestrinScaffold {
    id: gallery
    objectName: "componentGallery"
    title: qsTr("Component gallery")

    Flickable {
        id: flick
        objectName: "componentGalleryFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: KestrinTheme.spacing.xl

            Item { Layout.preferredHeight: KestrinTheme.spacing.s }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Buttons")
                KestrinFilledButton { text: qsTr("Save") }
                KestrinFilledButton { text: qsTr("Add"); iconName: "add" }
                KestrinFilledButton { text: qsTr("Save"); enabled: false }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Avatars")
                KestrinAvatar { initials: "AB" }
                KestrinAvatar { initials: "ZN"; radius: KestrinTheme.avatar.radius * 1.6 }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Empty and loading")
                KestrinEmptyState {
                    width: 320
                    height: 260
                    icon: "class"
                    title: qsTr("No classes yet")
                    subtitle: qsTr("Classes you add appear here.")
                }
                ShimmerList { width: 320; height: 260; count: 3 }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Fields")
                KestrinTextField { width: 280; placeholderText: qsTr("Name") }
                KestrinTextField { width: 280; text: "R 120,00"; placeholderText: qsTr("Amount") }
                KestrinSearchField { width: 280 }
                KestrinDropdownField {
                    width: 280
                    placeholderText: qsTr("Class")
                    model: ListModel {
                        ListElement { value: "butterflies"; label: qsTr("Butterflies") }
                        ListElement { value: "lions"; label: qsTr("Lions") }
                    }
                    value: "butterflies"
                }
                KestrinTextArea { width: 280; placeholderText: qsTr("Note for the parents") }
                KestrinBusyButton { text: qsTr("Save") }
                KestrinBusyButton { text: qsTr("Save"); busy: true }
                KestrinCodeText { text: "KSTR-2026" }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Chips")
                KestrinChip { kind: KestrinChips.Choice; text: qsTr("Happy"); selected: true }
                KestrinChip { kind: KestrinChips.Choice; text: qsTr("Tired") }
                KestrinChip { kind: KestrinChips.Filter; text: qsTr("Urgent"); selected: true }
                KestrinChip { kind: KestrinChips.Input; text: qsTr("Anna") }
                KestrinChip { kind: KestrinChips.Status; text: qsTr("Paid") }
                KestrinTimeChip { text: qsTr("From"); hour: 9; minute: 30 }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Cards and tiles")
                KestrinStatCard { width: 200; iconName: "groups"; label: qsTr("Present"); value: "18" }
                KestrinNavTile { width: 300; iconName: "receipt_long"; title: qsTr("Invoices"); count: 3 }
                KestrinInfoCard {
                    width: 300
                    title: qsTr("Contact")
                    KestrinInfoRow { label: qsTr("Phone"); value: "082 555 0100" }
                    KestrinInfoRow { label: qsTr("Balance"); value: "R 450,00"; emphasis: true }
                }
                KestrinSectionLabel { width: 300; text: qsTr("Today"); count: 4 }
                KestrinExtendedFab { text: qsTr("Report incident") }
                KestrinOverflowMenu {
                    KestrinMenuEntry { text: qsTr("Edit"); iconName: "edit" }
                    KestrinMenuEntry { text: qsTr("Delete"); iconName: "delete"; destructive: true }
                }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Lists")
                KestrinSwipeRow {
                    width: 320
                    height: 56
                    actionText: qsTr("Done")
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        x: KestrinTheme.spacing.l
                        text: qsTr("Swipe to mark done")
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.text.bodyMedium.color
                    }
                }
                KestrinPullToRefresh {
                    width: 320
                    height: 120
                    ListView {
                        model: 2
                        delegate: KestrinListEntry {
                            required property int index
                            width: 320
                            text: qsTr("Row %1").arg(index + 1)
                        }
                    }
                }
                KestrinNetworkImage { width: 96; height: 96; radius: KestrinTheme.radius.card; storageKey: "" }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Calendar")
                KestrinMonthCalendar {
                    width: 340
                    height: 340
                    markers: ({})
                }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Overlays")
                KestrinFilledButton { text: qsTr("Snack bar"); onClicked: SnackBar.show(qsTr("Saved")) }
                KestrinFilledButton { text: qsTr("Bottom sheet"); onClicked: sheet.show(null) }
                KestrinFilledButton { text: qsTr("Confirm"); onClicked: confirm.ask(null) }
                KestrinFilledButton { text: qsTr("Text input"); onClicked: textInput.ask(null, qsTr("Butterflies")) }
                KestrinFilledButton { text: qsTr("Date"); onClicked: datePicker.open() }
                KestrinFilledButton { text: qsTr("Time"); onClicked: timePicker.openAt(9, 30) }
                KestrinFilledButton { text: qsTr("Pictures"); onClicked: picker.openLibrary() }
            }

            Item { Layout.preferredHeight: KestrinTheme.spacing.xl }
        }
    }

    KestrinBottomSheet {
        id: sheet
        sheetContent: Component {
            Label {
                padding: KestrinTheme.spacing.xl
                text: qsTr("A bottom sheet")
                font: KestrinTheme.text.bodyLarge.font
                color: KestrinTheme.text.bodyLarge.color
            }
        }
    }
    KestrinConfirmDialog {
        id: confirm
        title: qsTr("Delete announcement?")
        text: qsTr("This cannot be undone.")
        confirmLabel: qsTr("Delete")
        destructive: true
    }
    KestrinTextInputDialog { id: textInput; title: qsTr("Rename class") }
    KestrinDatePicker { id: datePicker }
    KestrinTimePicker { id: timePicker }
    KestrinImagePicker {
        id: picker
        onMessage: (text, failure) => SnackBar.show(text)
    }
}
