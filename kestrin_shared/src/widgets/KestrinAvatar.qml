import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A person's round picture: the photo when one is stored, the initials
// otherwise. With `editable`, a camera badge is drawn and a tap replaces the
// photo: choose a source, crop the picture square, upload it.
//
// An avatar that only shows a picture is a circle with the photo or the
// initials: lists hold many of them. The badge and the tap come with
// `editable`; the source sheet, the picker and the crop step are made at the
// first edit (or the first upload), with the progress ring of an upload.
Item {
    id: avatar

    property string avatarUrl
    property string initials
    property real radius: KestrinTheme.avatar.radius
    property bool editable: false
    property string uploadType
    property string targetId

    // The window's snack bar: failures on the avatar's failure colour.
    function showMessage(text, failure) {
        SnackBar.show(text, failure ? {background: KestrinTheme.avatar.failureBackground} : {})
    }
    signal uploaded()

    readonly property alias controller: logic
    readonly property alias shownUrl: logic.shownUrl
    readonly property alias uploading: logic.uploading

    // The editing parts (the source sheet, the picker, the crop step), made
    // when first asked for. Answers an object with startEdit() and cropOn(file).
    function editingParts() {
        editing.active = true;
        return editing.item;
    }

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    KestrinAvatarController {
        id: logic
        avatarUrl: avatar.avatarUrl
        editable: avatar.editable
        uploadType: avatar.uploadType
        targetId: avatar.targetId
        onUploaded: avatar.uploaded()
        onUploadingChanged: if (uploading) editing.active = true
        onMessage: (text, failure) => avatar.showMessage(text, failure)
    }

    Rectangle {
        id: circle
        objectName: "avatarCircle"
        anchors.fill: parent
        radius: width / 2
        color: KestrinTheme.avatar.fill

        Image {
            id: photo
            objectName: "avatarPhoto"
            anchors.fill: parent
            visible: logic.imageSource.toString() !== ""
            source: logic.imageSource
            fillMode: Image.PreserveAspectCrop
            // Decoded at the size it is drawn (the image scales it by the
            // screen's pixel ratio itself).
            sourceSize: Qt.size(avatar.radius * 2, avatar.radius * 2)
            asynchronous: true
            smooth: true
        }

        Label {
            textFormat: Text.PlainText
            objectName: "avatarInitials"
            anchors.centerIn: parent
            visible: !photo.visible && !logic.uploading
            text: avatar.initials
            color: KestrinTheme.avatar.tint
            font.family: KestrinTheme.fontFamily
            font.pixelSize: Math.max(1, avatar.radius * 0.55)
            font.weight: Font.Bold
        }
    }

    // Below the badge: the progress ring over the circle; the sheet and
    // the dialog go to the window's overlay.
    Loader {
        id: editing
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            Item {
                BusyIndicator {
                    objectName: "avatarProgress"
                    anchors.centerIn: parent
                    width: avatar.radius * 0.8
                    height: width
                    running: visible
                    visible: !photo.visible && logic.uploading
                    Material.accent: KestrinTheme.avatar.tint
                }

                // The source sheet, then the picker, then the crop step.
                function startEdit() {
                    sourceSheet.show((source, answered) => {
                        if (!answered)
                            return;
                        if (source === "camera")
                            picker.openCamera();
                        else
                            picker.openLibrary();
                    });
                }
                function cropOn(file) {
                    cropDialog.openOn(file);
                }

                // The source sheet: camera (where there is one) or the picture files. It
                // answers "camera" or "library"; dismissed, nothing happens.
                KestrinBottomSheet {
                    id: sourceSheet
                    objectName: "avatarSourceSheet"
                    sheetContent: Component {
                        Item {
                            id: sources
                            property KestrinBottomSheet sheet
                            implicitHeight: entries.implicitHeight + KestrinTheme.spacing.m

                            ColumnLayout {
                                id: entries
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.top: parent.top
                                spacing: 0
                                ItemDelegate {
                                    objectName: "avatarTakePhoto"
                                    visible: logic.hasCamera
                                    Layout.fillWidth: true
                                    contentItem: RowLayout {
                                        spacing: KestrinTheme.spacing.l
                                        KestrinIcon { name: "photo_camera" }
                                        Label {
                                            text: qsTr("Take Photo")
                                            font: KestrinTheme.text.bodyLarge.font
                                            color: KestrinTheme.text.bodyLarge.color
                                            Layout.fillWidth: true
                                        }
                                    }
                                    onClicked: sources.sheet.finish("camera")
                                }
                                ItemDelegate {
                                    objectName: "avatarChooseFromGallery"
                                    Layout.fillWidth: true
                                    contentItem: RowLayout {
                                        spacing: KestrinTheme.spacing.l
                                        KestrinIcon { name: "photo_library" }
                                        Label {
                                            text: qsTr("Choose from Gallery")
                                            font: KestrinTheme.text.bodyLarge.font
                                            color: KestrinTheme.text.bodyLarge.color
                                            Layout.fillWidth: true
                                        }
                                    }
                                    onClicked: sources.sheet.finish("library")
                                }
                            }
                        }
                    }
                }

                // One picture, upright and at most 2000 pixels a side, for the crop step.
                KestrinImagePicker {
                    id: picker
                    multiple: false
                    maxWidth: 2000
                    maxHeight: 2000
                    quality: 90
                    onPicked: files => cropDialog.openOn(files[0])
                    onMessage: (text, failure) => avatar.showMessage(text, failure)
                }

                // The square crop step.
                Dialog {
                    id: cropDialog
                    objectName: "avatarCropDialog"
                    parent: Overlay.overlay
                    modal: true
                    title: qsTr("Position photo")
                    anchors.centerIn: parent
                    width: Math.min(parent ? parent.width - 48 : 420, 420)
                    padding: 16
                    standardButtons: Dialog.Cancel | Dialog.Ok
                    Material.accent: KestrinTheme.avatar.tint
                    Material.background: KestrinTheme.scheme.surface
                    Material.foreground: KestrinTheme.scheme.onSurface
                    // The square frame: as wide as the dialog, short enough for the window.
                    readonly property real frameSide: Math.max(120, Math.min(availableWidth,
                                                                             (parent ? parent.height : 600) - 200))

                    background: Rectangle {
                        color: KestrinTheme.scheme.surface
                        radius: KestrinTheme.radius.dialog
                    }

                    function openOn(file) {
                        const local = logic.imageForCrop(file);
                        if (local.toString() === "")
                            return;
                        cropper.source = "";
                        cropper.source = local;
                        if (cropper.ready)
                            open();
                    }

                    header: Rectangle {
                        color: KestrinTheme.avatar.tint
                        implicitHeight: 52
                        radius: KestrinTheme.radius.dialog
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: parent.radius
                            color: parent.color
                        }
                        Label {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            text: cropDialog.title
                            color: KestrinTheme.avatar.onTint
                            font: KestrinTheme.text.titleMedium.font
                        }
                    }

                    contentItem: ColumnLayout {
                        spacing: 12
                        Item {
                            id: frame
                            objectName: "avatarCropFrame"
                            Layout.preferredWidth: cropDialog.frameSide
                            Layout.preferredHeight: cropDialog.frameSide
                            Layout.alignment: Qt.AlignHCenter
                            clip: true
                            onWidthChanged: cropper.frameSize = width

                            AvatarCropper {
                                id: cropper
                            }

                            Image {
                                source: cropper.source
                                autoTransform: true
                                x: cropper.offsetX
                                y: cropper.offsetY
                                width: cropper.imageWidth * cropper.scale
                                height: cropper.imageHeight * cropper.scale
                                fillMode: Image.Stretch
                                asynchronous: true
                                sourceSize: Qt.size(cropper.imageWidth, cropper.imageHeight)
                            }
                            Rectangle {
                                anchors.fill: parent
                                color: "transparent"
                                border.color: KestrinTheme.avatar.tint
                                border.width: 2
                            }
                            MouseArea {
                                anchors.fill: parent
                                property point last
                                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                                onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
                                onPositionChanged: mouse => {
                                    cropper.pan(mouse.x - last.x, mouse.y - last.y);
                                    last = Qt.point(mouse.x, mouse.y);
                                }
                                onWheel: wheel => cropper.zoomAt(Math.pow(1.0015, wheel.angleDelta.y), wheel.x, wheel.y)
                            }
                        }
                        Slider {
                            objectName: "avatarCropZoom"
                            Layout.fillWidth: true
                            from: 1
                            to: 4
                            value: cropper.zoom
                            onMoved: cropper.zoom = value
                            Material.accent: KestrinTheme.avatar.tint
                        }
                    }

                    onAccepted: {
                        const bytes = cropper.croppedJpeg();
                        cropper.source = "";
                        if (bytes.byteLength > 0)
                            logic.upload(bytes);
                    }
                    onRejected: cropper.source = ""
                }
            }
        }
    }

    // The badge and the tap of an editable avatar.
    Loader {
        anchors.fill: parent
        active: avatar.editable
        sourceComponent: Component {
            Item {
                Rectangle {
                    id: badge
                    objectName: "avatarBadge"
                    visible: avatar.editable
                    readonly property real iconSize: avatar.radius * 0.35
                    width: iconSize + 8 + 4
                    height: width
                    radius: width / 2
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    color: KestrinTheme.avatar.tint
                    border.color: KestrinTheme.avatar.onTint
                    border.width: 2
                    KestrinIcon {
                        anchors.centerIn: parent
                        name: "photo_camera"
                        size: badge.iconSize
                        color: KestrinTheme.avatar.onTint
                    }
                }

                MouseArea {
                    objectName: "avatarTapArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (!logic.tap())
                            return;
                        avatar.editingParts().startEdit();
                    }
                }
            }
        }
    }
}
