import QtQuick
import Kestrin.Shared

// A screen's picture picker (no view of its own): openLibrary() lets the user
// choose pictures (the platform's library, else the app's photo chooser, any number
// with `multiple`), openCamera() takes one photo. Every picked picture is
// prepared (orientation applied, scaled to fit maxWidth × maxHeight, a JPEG
// of `quality` without metadata) and handed over by `picked`, in order. On a
// machine without a camera, the camera entry stays and openCamera() reports
// it through `message`; `cameraNote` says it beforehand.
Item {
    id: picker

    property int maxWidth: 1200
    property int maxHeight: 1200
    property int quality: 70
    property bool multiple: true

    readonly property alias controller: logic
    readonly property alias hasCamera: logic.hasCamera
    readonly property alias cameraNote: logic.cameraNote
    readonly property alias busy: logic.busy

    // Local JPEG files (urls), in the order picked; never empty.
    signal picked(var files)
    signal message(string text, bool failure)

    function openLibrary() {
        if (logic.usesOwnLibrary)
            logic.chooseFromLibrary();
        else
            fileDialog.open();
    }
    function openCamera() {
        logic.takePhoto();
    }
    // Prepares pictures chosen elsewhere (files dropped on a screen), in order.
    function prepareFiles(files) {
        const urls = [];
        for (let i = 0; i < files.length; ++i)
            urls.push(String(files[i]).startsWith("file:") ? files[i] : "file://" + files[i]);
        logic.prepare(urls);
    }

    visible: false

    KestrinImagePickerController {
        id: logic
        maxWidth: picker.maxWidth
        maxHeight: picker.maxHeight
        quality: picker.quality
        multiple: picker.multiple
        onPicked: files => picker.picked(files)
        onMessage: (text, failure) => picker.message(text, failure)
    }

    // The app's own chooser: several photos at once, in the app's language and look.
    KestrinPhotoChooser {
        id: fileDialog
        objectName: "imagePickerFileDialog"
        multiple: picker.multiple
        onChosen: files => logic.prepare(files)
    }
}
