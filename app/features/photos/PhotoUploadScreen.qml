import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Photos

// Sharing photos with parents: pick photos, add a caption, say whether they
// are a class photo and tag the children whose parents see them. With two or
// more children tagged, a box is drawn around each face on every photo and
// each child's parents receive a copy with the other children blurred.
KestrinScaffold {
    id: screen
    objectName: "photoUploadScreen"
    title: qsTr("Share Photos")

    property string classId

    // Pictures chosen outside the screen's pickers (files dropped on it).
    function prepareFiles(files) {
        picker.prepareFiles(files)
    }

    PhotoUploadViewModel {
        id: vm
        classId: screen.classId
        onNotice: (text, failure) => {
            if (failure)
                SnackBar.show(text, { background: KestrinTheme.overlay.destructive })
            else
                SnackBar.show(text)
        }
        onFinished: screen.goBack()
    }

    KestrinImagePicker {
        id: picker
        objectName: "photoPicker"
        multiple: true
        maxWidth: 1200
        maxHeight: 1200
        quality: 70
        onPicked: files => vm.addPhotos(files)
        onMessage: (text, failure) => SnackBar.show(text)
    }

    TagChildrenSheet {
        id: tagSheet
        vm: vm
    }

    Loader {
        id: editorLoader
        active: vm.editor !== null
        sourceComponent: BoundingBoxEditor {
            editor: vm.editor
        }
    }

    // Photos dragged from the desktop onto the screen are picked too.
    DropArea {
        anchors.fill: parent
        onDropped: drop => {
            if (drop.hasUrls) {
                screen.prepareFiles(drop.urls)
                drop.accept()
            }
        }
    }

    Flickable {
        id: flick
        objectName: "photoUploadForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 2 * KestrinTheme.spacing.xl
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: KestrinTheme.spacing.l
            width: Math.min(flick.width - 2 * KestrinTheme.spacing.l, 680)
            spacing: KestrinTheme.spacing.m

            // The photos: an empty panel to tap, or a strip of thumbnails.
            Rectangle {
                objectName: "emptyPhotoArea"
                visible: vm.photoCount === 0
                Layout.fillWidth: true
                implicitHeight: 180
                radius: KestrinTheme.radius.card
                color: KestrinTheme.adaptive.surfaceVariant
                border.color: KestrinTheme.adaptive.outline
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: KestrinTheme.spacing.xs
                    KestrinIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "add_a_photo"
                        size: KestrinTheme.icon.size * 2
                        color: KestrinTheme.scheme.primary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Tap to select photos")
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("tap to browse")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.openLibrary()
                }
            }

            KestrinListView {
                id: strip
                objectName: "photoStrip"
                visible: vm.photoCount > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                orientation: ListView.Horizontal
                spacing: KestrinTheme.spacing.s
                clip: true
                model: vm.photos
                delegate: Item {
                    id: thumb
                    required property string photoKey
                    required property url url
                    objectName: "thumb_" + photoKey
                    width: 120
                    height: 120
                    Image {
                        anchors.fill: parent
                        source: thumb.url
                        sourceSize: Qt.size(240, 240)
                        fillMode: Image.PreserveAspectCrop
                        autoTransform: true
                        asynchronous: true
                        clip: true
                    }
                    RoundButton {
                        objectName: "removePhoto"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        width: 32
                        height: 32
                        padding: 0
                        Accessible.name: qsTr("Remove photo")
                        onClicked: vm.removePhoto(thumb.photoKey)
                        contentItem: KestrinIcon {
                            name: "close"
                            size: KestrinTheme.fontSize.field
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                footer: Item {
                    width: 120 + KestrinTheme.spacing.s
                    height: 120
                    Rectangle {
                        objectName: "addPhotoTile"
                        anchors.right: parent.right
                        width: 120
                        height: 120
                        radius: KestrinTheme.radius.card
                        color: KestrinTheme.adaptive.surfaceVariant
                        KestrinIcon {
                            anchors.centerIn: parent
                            name: "add"
                            size: KestrinTheme.icon.size * 1.5
                            color: KestrinTheme.scheme.primary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: picker.openLibrary()
                        }
                    }
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "photosSelected"
                visible: vm.photoCount > 0
                text: vm.photosSelectedText
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.m
                KestrinFilledButton {
                    objectName: "cameraButton"
                    Layout.fillWidth: true
                    iconName: "photo_camera"
                    text: qsTr("Camera")
                    onClicked: picker.openCamera()
                }
                KestrinFilledButton {
                    objectName: "galleryButton"
                    Layout.fillWidth: true
                    iconName: "photo_library"
                    text: qsTr("Gallery")
                    onClicked: picker.openLibrary()
                }
            }

            KestrinTextArea {
                objectName: "captionField"
                Layout.fillWidth: true
                label: qsTr("Caption (optional)")
                placeholderText: qsTr("e.g. Art class today!")
                maxLines: 2
                text: vm.caption
                onTextEdited: vm.caption = text
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.max(classText.implicitHeight, classSwitch.implicitHeight) + 2 * KestrinTheme.spacing.m
                radius: KestrinTheme.radius.card
                color: KestrinTheme.adaptive.surfaceVariant
                Switch {
                    id: classSwitch
                    objectName: "classPhotoSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: KestrinTheme.spacing.m
                    anchors.verticalCenter: parent.verticalCenter
                    checked: vm.classPhoto
                    onToggled: vm.classPhoto = checked
                }
                Column {
                    id: classText
                    anchors.left: parent.left
                    anchors.leftMargin: KestrinTheme.spacing.m
                    anchors.right: classSwitch.left
                    anchors.rightMargin: KestrinTheme.spacing.s
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: parent.width
                        text: qsTr("Class photo")
                        font: KestrinTheme.text.titleSmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    Label {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: qsTr("Visible to all parents in the class (tag children below to blur other kids)")
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textSecondary
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Label {
                    text: qsTr("Tagged Children")
                    font: KestrinTheme.text.titleMedium.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                KestrinCountBadge {
                    objectName: "taggedBadge"
                    visible: vm.taggedCount > 0
                    count: vm.taggedCount
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Parents of tagged children will see these photos.")
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Flow {
                objectName: "tagChips"
                visible: vm.taggedCount > 0
                Layout.fillWidth: true
                spacing: KestrinTheme.spacing.s
                Repeater {
                    model: vm.tagChips
                    delegate: KestrinChip {
                        required property string childId
                        required property string name
                        objectName: "tagChip_" + childId
                        kind: KestrinChips.Input
                        text: name
                        onDeleteClicked: vm.removeTag(childId)
                    }
                }
            }
            KestrinOutlinedButton {
                objectName: "tagChildrenButton"
                Layout.fillWidth: true
                text: vm.tagButtonText
                iconName: "person_add"
                iconTint: KestrinTheme.scheme.primary
                tint: KestrinTheme.adaptive.textPrimary
                onClicked: {
                    vm.openTagSheet()
                    tagSheet.show((value, answered) => { if (answered) vm.sheetDone() })
                }
            }

            ProgressBar {
                objectName: "uploadProgress"
                visible: vm.uploading
                Layout.fillWidth: true
                value: vm.progress
            }

            KestrinBusyButton {
                objectName: "uploadButton"
                Layout.fillWidth: true
                iconName: "cloud_upload"
                text: vm.uploadButtonText
                busy: vm.uploading || vm.preparing
                busyText: vm.uploadButtonText
                enabled: vm.canUpload
                onClicked: vm.upload()
            }
        }
    }
}
