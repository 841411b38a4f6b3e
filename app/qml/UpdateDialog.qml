import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The auto-updater's messages: a newer version, "up to date", a failed check.
Dialog {
    id: dialog

    objectName: "updateDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    modal: true
    visible: UpdateNotice.open
    title: UpdateNotice.title
    onClosed: UpdateNotice.dismiss()

    background: Rectangle {
        color: KestrinTheme.card.color
        radius: KestrinTheme.card.radius
    }

    // The feed's title, as written.
    header: KestrinPlainLabel {
        objectName: "updateDialogTitle"
        visible: dialog.title !== ""
        text: dialog.title
        elide: Text.ElideRight
        font: KestrinTheme.text.titleMedium.font
        color: KestrinTheme.adaptive.textPrimary
        leftPadding: KestrinTheme.spacing.xl
        rightPadding: KestrinTheme.spacing.xl
        topPadding: KestrinTheme.spacing.xl
    }

    Label {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        text: UpdateNotice.message
        font: KestrinTheme.text.bodyMedium.font
        color: KestrinTheme.adaptive.textSecondary
    }

    footer: DialogButtonBox {
        background: null
        KestrinTextButton {
            objectName: "updateReleaseNotes"
            visible: UpdateNotice.hasReleaseNotes
            text: qsTr("Release notes")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: UpdateNotice.openReleaseNotes()
        }
        KestrinTextButton {
            objectName: "updateClose"
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
