import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Announcements

// A new announcement for parents: title, message, photos, urgent, and who
// it goes to. Closes once it is sent.
KestrinScaffold {
    id: screen
    objectName: "createAnnouncementScreen"

    property string classId

    title: qsTr("New Announcement")

    CreateAnnouncementViewModel {
        id: vm
        classId: screen.classId
        onNotice: text => SnackBar.show(text)
        onDone: screen.goBack()
    }

    KestrinImagePicker {
        id: imagePicker
        multiple: true
        onPicked: files => vm.addPhotos(files)
        onMessage: (text, failure) => SnackBar.show(text)
    }

    KestrinBottomSheet {
        id: sourceSheet
        sheetContent: Component {
            ColumnLayout {
                spacing: 0
                ItemDelegate {
                    objectName: "takePhotoRow"
                    Layout.fillWidth: true
                    text: qsTr("Take Photo")
                    onClicked: { sourceSheet.dismiss(); imagePicker.openCamera() }
                }
                ItemDelegate {
                    objectName: "chooseFromGalleryRow"
                    Layout.fillWidth: true
                    text: qsTr("Choose from Gallery")
                    onClicked: { sourceSheet.dismiss(); imagePicker.openLibrary() }
                }
            }
        }
    }

    Flickable {
        id: form
        objectName: "createAnnouncementForm"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * KestrinTheme.spacing.l
        clip: true

        ColumnLayout {
            id: column
            x: (form.width - width) / 2
            y: KestrinTheme.spacing.l
            width: Math.min(form.width - 2 * KestrinTheme.spacing.l, 720)
            spacing: KestrinTheme.spacing.s

            KestrinSectionLabel { text: qsTr("TITLE") }
            KestrinTextField {
                objectName: "titleField"
                Layout.fillWidth: true
                placeholderText: qsTr("e.g. School closed on Friday")
                errorText: vm.titleError
                text: vm.title
                onTextEdited: vm.title = text
            }

            KestrinSectionLabel { text: qsTr("MESSAGE") }
            KestrinTextArea {
                objectName: "messageField"
                Layout.fillWidth: true
                placeholderText: qsTr("Write your message to parents...")
                minLines: 5
                maxLines: 0
                errorText: vm.messageError
                text: vm.message
                onTextEdited: vm.message = text
            }

            KestrinSectionLabel { text: qsTr("PHOTOS") }
            ItemDelegate {
                objectName: "addPhotos"
                visible: vm.photos.length === 0
                Layout.fillWidth: true
                padding: KestrinTheme.spacing.l
                onClicked: sourceSheet.show()
                background: Rectangle {
                    radius: KestrinTheme.radius.field
                    color: KestrinTheme.adaptive.surfaceVariant
                }
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "add_photo_alternate"; color: KestrinTheme.adaptive.textMuted }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Add photos (optional)")
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }
            // The picked photos in a row that scrolls sideways, the "+" tile last.
            KestrinListView {
                id: thumbList
                objectName: "photoThumbs"
                visible: vm.photos.length > 0
                Layout.fillWidth: true
                // A row wider than the form keeps a lane under the photos for its scroll bar.
                Layout.preferredHeight: 80 + (thumbBar.policy !== ScrollBar.AlwaysOff ? thumbBar.implicitHeight : 0)
                orientation: ListView.Horizontal
                spacing: KestrinTheme.spacing.s
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: vm.photos
                ScrollBar.horizontal: ScrollBar {
                    id: thumbBar
                    policy: thumbList.contentWidth > thumbList.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }
                delegate: Item {
                    id: thumb
                    required property string modelData
                    required property int index
                    objectName: "photoThumb" + index
                    width: 80
                    height: 80
                    Image {
                        anchors.fill: parent
                        source: "file://" + thumb.modelData
                        fillMode: Image.PreserveAspectCrop
                    }
                    RoundButton {
                        anchors.top: parent.top
                        anchors.right: parent.right
                        width: 24
                        height: 24
                        padding: 0
                        onClicked: vm.removePhoto(thumb.index)
                        background: Rectangle { radius: width / 2; color: KestrinTheme.pieces.destructive }
                        contentItem: KestrinIcon { name: "close"; size: 14; color: KestrinTheme.pieces.onAccent }
                    }
                }
                footer: Item {
                    width: 80 + KestrinTheme.spacing.s
                    height: 80
                    ItemDelegate {
                        objectName: "addMorePhotos"
                        x: KestrinTheme.spacing.s
                        width: 80
                        height: 80
                        onClicked: sourceSheet.show()
                        background: Rectangle { radius: KestrinTheme.radius.snackBar; color: KestrinTheme.adaptive.surfaceVariant }
                        contentItem: KestrinIcon { name: "add"; color: KestrinTheme.adaptive.textMuted }
                    }
                }
            }

            KestrinSectionLabel { text: qsTr("OPTIONS") }
            SwitchDelegate {
                objectName: "urgentSwitch"
                Layout.fillWidth: true
                text: qsTr("Urgent")
                checked: vm.urgent
                onToggled: vm.urgent = checked
                background: Rectangle {
                    radius: KestrinTheme.radius.field
                    color: vm.urgent ? KestrinTheme.adaptive.errorTint : KestrinTheme.adaptive.surfaceVariant
                }
                contentItem: ColumnLayout {
                    spacing: 0
                    Label {
                        text: qsTr("Urgent")
                        font: KestrinTheme.text.bodyMedium.font
                        color: vm.urgent ? KestrinTheme.scheme.error : KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        text: qsTr("Highlights announcement in red")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }
            SwitchDelegate {
                objectName: "schoolWideSwitch"
                visible: vm.showSchoolWideSwitch
                Layout.fillWidth: true
                text: qsTr("School-wide")
                checked: vm.schoolWide
                onToggled: vm.schoolWide = checked
                background: Rectangle { radius: KestrinTheme.radius.field; color: KestrinTheme.adaptive.surfaceVariant }
                contentItem: ColumnLayout {
                    spacing: 0
                    Label {
                        text: qsTr("School-wide")
                        font: KestrinTheme.text.bodyMedium.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        text: qsTr("Send to all classes")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }
            Rectangle {
                objectName: "classNotice"
                visible: vm.classLocked
                Layout.fillWidth: true
                implicitHeight: lockedRow.implicitHeight + 2 * KestrinTheme.spacing.m
                radius: KestrinTheme.radius.field
                color: KestrinTheme.adaptive.surfaceVariant
                RowLayout {
                    id: lockedRow
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.m
                    spacing: KestrinTheme.spacing.m
                    KestrinIcon { name: "class"; color: KestrinTheme.scheme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            text: qsTr("Class Notice")
                            font: KestrinTheme.text.bodyMedium.font
                            color: KestrinTheme.adaptive.textPrimary
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("This notice will be shared with your class only")
                            font: KestrinTheme.text.bodySmall.font
                            color: KestrinTheme.adaptive.textSecondary
                        }
                    }
                }
            }

            KestrinSectionLabel { visible: vm.showClassPicker; text: qsTr("CLASS") }
            ProgressBar {
                visible: vm.showClassPicker && vm.classesLoading
                Layout.fillWidth: true
                indeterminate: true
            }
            Label {
                textFormat: Text.PlainText
                visible: vm.showClassPicker && vm.classesError !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: vm.classesError
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.scheme.error
            }
            KestrinDropdownField {
                objectName: "classPicker"
                visible: vm.showClassPicker && !vm.classesLoading && vm.classesError === ""
                Layout.fillWidth: true
                placeholderText: qsTr("Class")
                model: vm.classChoices
                value: vm.selectedClassId
                errorText: vm.classError
                onActivated: value => vm.selectedClassId = value
            }
            Label {
                textFormat: Text.PlainText
                visible: vm.showClassPicker && (vm.classesLoading || vm.classesError !== "") && vm.classError !== ""
                text: vm.classError
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.scheme.error
            }

            KestrinBusyButton {
                objectName: "sendAnnouncement"
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.m
                text: qsTr("Send")
                iconName: "send"
                busy: vm.sending
                onClicked: vm.send()
            }
        }
    }
}
