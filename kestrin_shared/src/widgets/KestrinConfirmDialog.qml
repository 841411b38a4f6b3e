import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A question with two answers: cancel (no) and confirm (yes), the confirm
// button red when the action destroys something. Dismissing it (Esc, a click
// outside) gives no answer, which every caller takes as no.
//
//     KestrinConfirmDialog {
//         id: confirmDelete
//         title: qsTr("Delete Photo")
//         text: qsTr("Delete this photo? Parents will no longer see it.")
//         confirmLabel: qsTr("Delete")
//         destructive: true
//     }
//     onClicked: confirmDelete.ask(yes => { if (yes) vm.deletePhoto() })
//     // or, awaited in C++ (SheetRequest::confirmed()): vm.deletePhoto(confirmDelete.ask())
Dialog {
    id: dialog
    objectName: "kestrinConfirmDialog"

    property string text
    property alias cancelLabel: actions.cancelLabel
    property alias confirmLabel: actions.confirmLabel
    property alias destructive: actions.destructive
    property bool dismissOnOutsideClick: true

    // The request of the latest question (null before the first).
    readonly property SheetRequest request: answer.request

    // Asks; `callback(yes)` gets true only for the confirm button. Returns
    // the question's SheetRequest (answered true, false, or not at all).
    function ask(callback) {
        const fresh = !answer.pending;
        const request = answer.begin(callback, true);
        if (fresh)
            dialog.open();
        return request;
    }

    SheetRequestSlot {
        id: answer
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // A press outside within a double click's time of the question is the
    // second click of the one that asked it: it does not dismiss the question.
    closePolicy: dismissOnOutsideClick && !justAsked.running ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                                                             : Popup.CloseOnEscape
    onAboutToShow: justAsked.restart()
    Timer {
        id: justAsked
        interval: Qt.styleHints.mouseDoubleClickInterval
    }
    // Before its window has a size the dialog takes its widest width: a long
    // text wrapped at no width at all would make its height loop.
    width: parent && parent.width > 0
           ? Math.min(parent.width - 2 * KestrinTheme.spacing.xl, KestrinTheme.overlay.dialogMaxWidth)
           : KestrinTheme.overlay.dialogMaxWidth
    padding: KestrinTheme.spacing.xl
    topPadding: KestrinTheme.spacing.l

    Overlay.modal: Rectangle {
        color: KestrinTheme.overlay.scrim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    background: Rectangle {
        color: KestrinTheme.overlay.dialogBackground
        radius: KestrinTheme.radius.dialog
    }

    header: Label {
        textFormat: Text.PlainText
        objectName: "dialogTitle"
        visible: dialog.title !== ""
        text: dialog.title
        wrapMode: Text.Wrap
        font: KestrinTheme.text.headlineSmall.font
        color: KestrinTheme.text.headlineSmall.color
        leftPadding: KestrinTheme.spacing.xl
        rightPadding: KestrinTheme.spacing.xl
        topPadding: KestrinTheme.spacing.xl
    }

    contentItem: Label {
        textFormat: Text.PlainText
        objectName: "dialogText"
        text: dialog.text
        wrapMode: Text.Wrap
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    footer: KestrinDialogActions {
        id: actions
        onCancelClicked: {
            answer.finish(false);
            dialog.close();
        }
        onConfirmClicked: {
            answer.finish(true);
            dialog.close();
        }
    }

    // Closed in any other way: no answer.
    onAboutToHide: answer.dismiss()
}
