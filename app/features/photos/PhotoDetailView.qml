import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A photo of the gallery, large: the whole photo fitted into at most 60 % of
// the window's height, a close button at the top right and, under it, the
// caption and the time it was taken when it has them.
Popup {
    id: view
    objectName: "photoDetail"

    property string storageKey
    property string caption
    property string takenAtText

    function showPhoto(key, captionText, takenAt) {
        storageKey = key
        caption = captionText
        takenAtText = takenAt
        open()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    padding: 0
    width: parent ? Math.min(parent.width - 2 * KestrinTheme.spacing.l, 900) : 0
    height: content.implicitHeight
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Item {}
    Overlay.modal: Rectangle { color: KestrinTheme.overlay.scrim }

    ColumnLayout {
        id: content
        width: view.width
        spacing: KestrinTheme.spacing.s

        ToolButton {
            objectName: "photoDetailClose"
            Layout.alignment: Qt.AlignRight
            Accessible.name: qsTr("Close")
            onClicked: view.close()
            KestrinIcon {
                anchors.centerIn: parent
                name: "close"
                color: KestrinTheme.overlay.onScrim
            }
        }

        KestrinNetworkImage {
            objectName: "photoDetailImage"
            Layout.fillWidth: true
            Layout.preferredHeight: view.parent ? view.parent.height * 0.6 : 0
            storageKey: view.storageKey
            fillMode: Image.PreserveAspectFit
            radius: KestrinTheme.radius.dialog
        }

        Rectangle {
            visible: view.caption !== "" || view.takenAtText !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(view.width, texts.implicitWidth + 2 * KestrinTheme.spacing.m)
            implicitHeight: texts.implicitHeight + 2 * KestrinTheme.spacing.s
            radius: KestrinTheme.radius.card
            color: KestrinTheme.overlay.scrim
            ColumnLayout {
                id: texts
                anchors.centerIn: parent
                width: Math.min(implicitWidth, view.width - 2 * KestrinTheme.spacing.m)
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    objectName: "photoDetailCaption"
                    Layout.fillWidth: true
                    visible: view.caption !== ""
                    text: view.caption
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.overlay.onScrim
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "photoDetailTime"
                    Layout.fillWidth: true
                    visible: view.takenAtText !== ""
                    text: view.takenAtText
                    horizontalAlignment: Text.AlignHCenter
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.overlay.onScrim
                }
            }
        }
    }
}
