import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared

// A dialog with one text field, prefilled and focused when it opens. Its
// answer is the text as typed (the caller trims it); "Cancel", Esc and a
// click outside give no answer. With `requireText`, the confirm button does
// nothing while only white space is typed.
//
//     KestrinTextInputDialog {
//         id: debtorDialog
//         title: qsTr("Edit Debtor Code")
//         label: qsTr("Debtor code")
//         placeholderText: qsTr("e.g. 1001")
//         inputMethodHints: Qt.ImhDigitsOnly
//     }
//     onClicked: debtorDialog.ask(code => { if (code !== undefined) vm.saveDebtorCode(code) }, vm.debtorCode)
//
// With `closeOnConfirm: false` the confirm button only emits submitted(text)
// and the dialog stays open (for a save that runs while it is shown); the
// opener then closes it with finish(text) or dismiss().
Dialog {
    id: dialog
    objectName: "kestrinTextInputDialog"

    property string label
    property string placeholderText
    property alias cancelLabel: actions.cancelLabel
    property string confirmLabel: qsTr("Save")
    property bool requireText: true
    property bool closeOnConfirm: true
    property int inputMethodHints: Qt.ImhNone
    property bool dismissOnOutsideClick: true
    // A save started by submitted(text) runs: confirming does nothing meanwhile.
    property bool busy: false
    // What is typed now.
    readonly property string text: field.text
    readonly property SheetRequest request: answer.request

    // Confirmed with `text` while closeOnConfirm is false.
    signal submitted(string text)

    // Opens the dialog with `initialText` in the field; `callback(text)` gets
    // the text, or undefined when there is no answer. Returns the opening's
    // SheetRequest.
    function ask(callback, initialText) {
        const fresh = !answer.pending;
        const request = answer.begin(callback);
        if (fresh) {
            field.text = initialText === undefined ? "" : initialText;
            dialog.open();
        }
        return request;
    }
    // Closes the dialog with `text` as its answer.
    function finish(text) {
        answer.finish(text);
        close();
    }
    // Closes the dialog without an answer.
    function dismiss() {
        answer.dismiss();
        close();
    }
    function confirmIfAcceptable() {
        if (!rule.acceptable || busy)
            return;
        if (closeOnConfirm)
            finish(field.text);
        else
            submitted(field.text);
    }

    SheetRequestSlot {
        id: answer
    }
    TextInputRule {
        id: rule
        text: field.text
        requireText: dialog.requireText
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: dismissOnOutsideClick ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    width: parent ? Math.min(parent.width - 2 * KestrinTheme.spacing.xl, KestrinTheme.overlay.dialogMaxWidth) : 0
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

    contentItem: ColumnLayout {
        spacing: KestrinTheme.spacing.xs
        Label {
            textFormat: Text.PlainText
            visible: dialog.label !== ""
            text: dialog.label
            font: KestrinTheme.input.labelStyle.font
            color: KestrinTheme.input.labelStyle.color
        }
        TextField {
            id: field
            objectName: "dialogTextField"
            Layout.fillWidth: true
            placeholderText: dialog.placeholderText
            inputMethodHints: dialog.inputMethodHints
            font: KestrinTheme.text.bodyLarge.font
            color: KestrinTheme.text.bodyLarge.color
            placeholderTextColor: KestrinTheme.input.hintStyle.color
            Material.accent: KestrinTheme.input.focusedBorderColor
            selectByMouse: true
            onAccepted: dialog.confirmIfAcceptable()
            Component.onCompleted: KestrinText.showAsWritten(field)
        }
    }

    footer: KestrinDialogActions {
        id: actions
        confirmLabel: dialog.confirmLabel
        confirmEnabled: rule.acceptable && !dialog.busy
        onCancelClicked: dialog.dismiss()
        onConfirmClicked: dialog.confirmIfAcceptable()
    }

    onOpened: {
        field.forceActiveFocus();
        field.cursorPosition = field.text.length;
    }
    // Closed in any other way: no answer.
    onAboutToHide: answer.dismiss()
}
