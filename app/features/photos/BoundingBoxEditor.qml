import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Photos

// The box editor of one photo, over the whole window: the photo at its own
// aspect ratio as large as fits, a box drawn by dragging around the face of
// the selected child, a chip per tagged child (tap to select, the cross
// removes its box) and the process button. "Skip" (after a warning) sends
// the photo unblurred; closing sends nothing.
Popup {
    id: page
    objectName: "boundingBoxEditor"

    property BoundingBoxEditorViewModel editor: null

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: KestrinTheme.scheme.scrim }
    // A plain dim: the style's animated one does not survive the app closing
    // while the editor is open.
    Overlay.modal: Rectangle { color: KestrinTheme.overlay.scrim }
    visible: editor !== null && editor.open

    onClosed: {
        if (editor)
            editor.close()
    }

    KestrinConfirmDialog {
        id: confirmSkip
        title: qsTr("Skip privacy protection?")
        text: qsTr("All tagged parents will see the full unblurred photo including other children. Skip only if the children have mutual consent or the photo is already private.")
        cancelLabel: qsTr("Go back")
        confirmLabel: qsTr("Skip anyway")
        destructive: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: KestrinTheme.spacing.xs
            Layout.rightMargin: KestrinTheme.spacing.s
            spacing: KestrinTheme.spacing.xs
            ToolButton {
                objectName: "editorClose"
                Accessible.name: qsTr("Close")
                onClicked: page.close()
                KestrinIcon { anchors.centerIn: parent; name: "close"; color: KestrinTheme.overlay.onScrim }
            }
            ColumnLayout {
                spacing: 0
                Label {
                    text: qsTr("Tag faces")
                    font: KestrinTheme.appBar.titleStyle.font
                    color: KestrinTheme.overlay.onScrim
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "editorPhotoText"
                    text: page.editor ? page.editor.photoText : ""
                    font: KestrinTheme.text.bodySmall.font
                    color: KestrinTheme.overlay.onScrim
                    opacity: 0.7
                }
            }
            Item { Layout.fillWidth: true }
            KestrinTextButton {
                objectName: "editorSkip"
                text: qsTr("Skip")
                tint: KestrinTheme.overlay.onScrim
                onClicked: confirmSkip.ask(yes => { if (yes && page.editor) page.editor.skip() })
            }
        }

        BusyIndicator {
            objectName: "editorSpinner"
            visible: !page.editor || !page.editor.decoded
            running: visible
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
        }

        RowLayout {
            visible: page.editor !== null && page.editor.decoded
            Layout.fillWidth: true
            Layout.margins: KestrinTheme.spacing.m
            spacing: KestrinTheme.spacing.s
            KestrinIcon { name: "info"; color: KestrinTheme.overlay.onScrim }
            Label {
                textFormat: Text.PlainText
                objectName: "editorHint"
                Layout.fillWidth: true
                text: page.editor ? page.editor.hintText : ""
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.overlay.onScrim
            }
        }

        Item {
            id: space
            visible: page.editor !== null && page.editor.decoded
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: KestrinTheme.spacing.m
            Layout.rightMargin: KestrinTheme.spacing.m

            Item {
                id: area
                objectName: "editorImageArea"
                readonly property size shown: page.editor ? page.editor.areaSize(space.width, space.height) : Qt.size(0, 0)
                width: shown.width
                height: shown.height
                anchors.centerIn: parent

                // The whole photo fills the area exactly: a box drawn on the
                // area is the same box on the photo.
                Image {
                    anchors.fill: parent
                    source: page.editor ? page.editor.imageSource : ""
                    autoTransform: true
                    fillMode: Image.Stretch
                    asynchronous: true
                    sourceSize: Qt.size(Math.max(1, Math.ceil(area.width * 2)), Math.max(1, Math.ceil(area.height * 2)))
                }

                Repeater {
                    model: page.editor ? page.editor.boxes : null
                    delegate: Item {
                        id: box
                        required property string childId
                        required property string name
                        required property color colour
                        required property real boxLeft
                        required property real boxTop
                        required property real boxRight
                        required property real boxBottom
                        objectName: "box_" + childId
                        x: boxLeft * area.width
                        y: boxTop * area.height
                        width: (boxRight - boxLeft) * area.width
                        height: (boxBottom - boxTop) * area.height
                        Rectangle {
                            anchors.fill: parent
                            color: box.colour
                            opacity: 0.15
                        }
                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            border.color: box.colour
                            border.width: 3
                        }
                        Rectangle {
                            x: 0
                            y: -height - 2
                            width: boxLabel.implicitWidth
                            height: boxLabel.implicitHeight
                            color: box.colour
                            Label {
                                id: boxLabel
                                textFormat: Text.PlainText
                                text: " " + box.name + " "
                                font.family: KestrinTheme.fontFamily
                                font.pixelSize: KestrinTheme.fontSize.small
                                font.bold: true
                                color: KestrinTheme.overlay.onScrim
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "dragRect"
                    visible: page.editor !== null && page.editor.dragging
                    x: page.editor ? page.editor.dragRect.x : 0
                    y: page.editor ? page.editor.dragRect.y : 0
                    width: page.editor ? page.editor.dragRect.width : 0
                    height: page.editor ? page.editor.dragRect.height : 0
                    color: "transparent"
                    border.color: page.editor ? page.editor.dragColour : "transparent"
                    border.width: 2
                }

                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    cursorShape: Qt.CrossCursor
                    onPressed: mouse => page.editor.dragStart(mouse.x, mouse.y)
                    onPositionChanged: mouse => page.editor.dragUpdate(mouse.x, mouse.y)
                    onReleased: page.editor.dragEnd(area.width, area.height)
                    onCanceled: page.editor.dragEnd(0, 0)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: panel.implicitHeight + 2 * KestrinTheme.spacing.m
            color: KestrinTheme.adaptive.surface
            ColumnLayout {
                id: panel
                anchors.fill: parent
                anchors.margins: KestrinTheme.spacing.m
                spacing: KestrinTheme.spacing.m
                KestrinListView {
                    objectName: "editorChips"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    model: page.editor ? page.editor.chips : null
                    delegate: KestrinChip {
                        required property string childId
                        required property string name
                        required property color colour
                        required property bool boxed
                        required property bool chosen
                        objectName: "editorChip_" + childId
                        kind: boxed ? KestrinChips.Input : KestrinChips.Choice
                        text: name
                        iconName: boxed ? "check" : ""
                        accent: colour
                        selectedStyle: KestrinChips.Filled
                        tintedAtRest: true
                        selected: chosen
                        // A box drawn turns a chip into one with a cross: the
                        // chips keep their places, so a tap meant for the next
                        // child never lands on a cross.
                        steadyWidth: true
                        onClicked: page.editor.select(childId)
                        onDeleteClicked: page.editor.removeBox(childId)
                    }
                }
                KestrinFilledButton {
                    objectName: "editorProcess"
                    Layout.fillWidth: true
                    iconName: "cloud_upload"
                    text: page.editor ? page.editor.processText : ""
                    enabled: page.editor !== null && page.editor.canProcess
                    onClicked: page.editor.process()
                }
            }
        }
    }
}
