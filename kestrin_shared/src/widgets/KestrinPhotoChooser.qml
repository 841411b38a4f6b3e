import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// The app's own chooser of photos on this computer: a folder's sub-folders
// and pictures as a grid of thumbnails, with Up and Home. Several pictures
// are chosen at once (`multiple`) with a click, Ctrl+click, Shift+click or
// the keyboard (arrows, Shift+arrows, Ctrl+arrows and Space, Ctrl+A, Enter,
// Backspace for the folder above). "Choose" or a double click on a picture
// answers `chosen` with the local files, in the order of the folder.
//
//     KestrinPhotoChooser {
//         id: chooser
//         multiple: true
//         onChosen: files => logic.prepare(files)
//     }
//     onClicked: chooser.open()
Dialog {
    id: chooser
    objectName: "kestrinPhotoChooser"

    property bool multiple: true
    // The folder shown (a file: URL); set it to show another.
    property alias currentFolder: folderModel.folder
    readonly property alias model: folderModel

    signal chosen(var files)

    title: multiple ? qsTr("Choose photos") : qsTr("Choose a photo")

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent && parent.width > 0 ? Math.min(parent.width - 2 * KestrinTheme.spacing.l, 820) : 820
    height: parent && parent.height > 0 ? Math.min(parent.height - 2 * KestrinTheme.spacing.l, 640) : 640
    padding: KestrinTheme.spacing.l
    topPadding: KestrinTheme.spacing.s
    bottomPadding: 0

    onAboutToShow: {
        folderModel.openStartFolder();
        grid.forceActiveFocus();
    }

    KestrinPhotoChooserModel {
        id: folderModel
        multiple: chooser.multiple
        onChosen: files => {
            chooser.close();
            chooser.chosen(files);
        }
        onFolderChanged: grid.positionViewAtBeginning()
        onCurrentIndexChanged: {
            if (currentIndex >= 0)
                grid.positionViewAtIndex(currentIndex, GridView.Contain);
        }
    }

    Overlay.modal: Rectangle {
        color: KestrinTheme.overlay.scrim
    }

    background: Rectangle {
        color: KestrinTheme.overlay.dialogBackground
        radius: KestrinTheme.radius.dialog
    }

    header: ColumnLayout {
        spacing: KestrinTheme.spacing.s
        Label {
            objectName: "photoChooserTitle"
            Layout.fillWidth: true
            Layout.topMargin: KestrinTheme.spacing.xl
            Layout.leftMargin: KestrinTheme.spacing.xl
            Layout.rightMargin: KestrinTheme.spacing.xl
            textFormat: Text.PlainText
            text: chooser.title
            elide: Text.ElideRight
            font: KestrinTheme.text.headlineSmall.font
            color: KestrinTheme.text.headlineSmall.color
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: KestrinTheme.spacing.m
            Layout.rightMargin: KestrinTheme.spacing.xl
            spacing: KestrinTheme.spacing.xs
            KestrinTextButton {
                objectName: "photoChooserUp"
                id: upButton
                text: qsTr("Up")
                // The button's own width follows its label only once laid out.
                Layout.minimumWidth: Math.max(implicitWidth, upMetrics.advanceWidth + leftPadding + rightPadding)
                TextMetrics {
                    id: upMetrics
                    font: upButton.font
                    text: upButton.text
                }
                enabled: folderModel.canGoUp
                focusPolicy: Qt.NoFocus
                onClicked: folderModel.goUp()
            }
            KestrinTextButton {
                objectName: "photoChooserHome"
                id: homeButton
                text: qsTr("Home")
                // The button's own width follows its label only once laid out.
                Layout.minimumWidth: Math.max(implicitWidth, homeMetrics.advanceWidth + leftPadding + rightPadding)
                TextMetrics {
                    id: homeMetrics
                    font: homeButton.font
                    text: homeButton.text
                }
                focusPolicy: Qt.NoFocus
                onClicked: folderModel.goHome()
            }
            KestrinIcon {
                Layout.leftMargin: KestrinTheme.spacing.s
                Layout.preferredWidth: KestrinTheme.icon.size
                name: "folder_open"
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                objectName: "photoChooserFolder"
                // Takes what the buttons leave, never room from them.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                textFormat: Text.PlainText
                text: folderModel.folderPath
                elide: Text.ElideMiddle
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: KestrinTheme.adaptive.outlineVariant
        }
    }

    contentItem: Item {
        GridView {
            id: grid
            objectName: "photoChooserGrid"
            anchors.fill: parent
            clip: true
            focus: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            model: folderModel
            readonly property int columns: Math.max(1, Math.floor(width / cellWidth))
            cellWidth: width / Math.max(1, Math.floor(width / 132))
            cellHeight: cellWidth + KestrinTheme.spacing.xl
            currentIndex: folderModel.currentIndex
            highlightFollowsCurrentItem: false
            keyNavigationEnabled: false
            ScrollBar.vertical: ScrollBar {}

            Keys.onPressed: event => {
                if (folderModel.pressKey(event.key, event.modifiers, grid.columns))
                    event.accepted = true;
            }

            delegate: Item {
                id: entry
                required property int index
                required property string name
                required property url fileUrl
                required property bool isFolder
                required property bool selected
                required property bool isCurrent
                required property url thumbnail
                // The file this row stands for.
                readonly property url file: fileUrl

                objectName: "fileDialogDelegate_" + index
                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    id: tile
                    anchors.fill: parent
                    anchors.margins: KestrinTheme.spacing.xs
                    radius: KestrinTheme.radius.card
                    color: entry.selected ? KestrinTheme.adaptive.primaryTint
                                          : hover.hovered ? KestrinTheme.adaptive.surfaceVariant : "transparent"
                    border.width: entry.selected || (entry.isCurrent && grid.activeFocus) ? 2 : 0
                    border.color: entry.selected ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.outline

                    Rectangle {
                        id: frame
                        anchors.top: parent.top
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.topMargin: KestrinTheme.spacing.s
                        width: parent.width - 2 * KestrinTheme.spacing.s
                        height: width
                        radius: KestrinTheme.radius.field
                        color: KestrinTheme.adaptive.surfaceVariant
                        clip: true

                        KestrinIcon {
                            anchors.centerIn: parent
                            // Under the picture until it covers it (and for a file that can't be read).
                            name: entry.isFolder ? "folder" : "image"
                            size: entry.isFolder ? frame.width / 2 : KestrinTheme.icon.size * 1.5
                            color: entry.isFolder ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textMuted
                        }
                        // Decoded off the window's thread, at the size drawn.
                        Image {
                            anchors.fill: parent
                            visible: !entry.isFolder
                            source: entry.thumbnail
                            sourceSize: Qt.size(Math.ceil(frame.width * Screen.devicePixelRatio),
                                                Math.ceil(frame.height * Screen.devicePixelRatio))
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                            cache: false
                        }
                        KestrinIcon {
                            objectName: "chosenMark"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: KestrinTheme.spacing.xs
                            visible: entry.selected
                            name: "check_circle"
                            color: KestrinTheme.scheme.primary
                        }
                    }
                    Label {
                        anchors.top: frame.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: KestrinTheme.spacing.xs
                        textFormat: Text.PlainText
                        text: entry.name
                        elide: Text.ElideMiddle
                        horizontalAlignment: Text.AlignHCenter
                        font: KestrinTheme.text.bodySmall.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                }

                HoverHandler {
                    id: hover
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: mouse => {
                        grid.forceActiveFocus();
                        folderModel.click(entry.index, mouse.modifiers);
                    }
                    onDoubleClicked: folderModel.activate(entry.index)
                }
            }
        }

        Label {
            objectName: "photoChooserMessage"
            anchors.centerIn: parent
            width: parent.width - 2 * KestrinTheme.spacing.xl
            visible: folderModel.error !== "" || folderModel.count === 0
            textFormat: Text.PlainText
            text: folderModel.error !== "" ? folderModel.error : qsTr("No photos in this folder.")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: KestrinTheme.text.bodyMedium.font
            color: folderModel.error !== "" ? KestrinTheme.scheme.error : KestrinTheme.adaptive.textSecondary
        }
    }

    footer: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: KestrinTheme.adaptive.outlineVariant
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "photoChooserSelection"
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.topMargin: KestrinTheme.spacing.s
                Layout.bottomMargin: KestrinTheme.spacing.s
                textFormat: Text.PlainText
                text: folderModel.selectionText
                wrapMode: Text.Wrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinDialogActions {
                confirmLabel: qsTr("Choose")
                confirmEnabled: folderModel.selectedCount > 0
                onCancelClicked: chooser.close()
                onConfirmClicked: folderModel.accept()
            }
        }
    }
}
