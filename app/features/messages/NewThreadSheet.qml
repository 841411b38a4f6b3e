import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Messages

// Starts a conversation: an optional child (chosen in a searchable picker),
// the subject and the first message. On success the sheet closes and the
// new conversation opens.
KestrinBottomSheet {
    id: sheetRoot
    objectName: "newThreadSheet"

    // The thread was made: open it.
    signal created(string location, string subject)

    // The child picker (a sheet of the screen's, beside this one).
    property ChildPickerSheet picker: null

    sizing: SheetController.Fraction
    heightFraction: 0.88

    sheetContent: Component {
        Item {
            id: form
            property KestrinBottomSheet sheet

            NewThreadViewModel {
                id: vm
                onNotice: text => SnackBar.show(text, { floating: false })
                onCreated: (location, subject) => {
                    sheetRoot.finish(null)
                    sheetRoot.created(location, subject)
                }
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: KestrinTheme.spacing.l
                anchors.rightMargin: KestrinTheme.spacing.l
                spacing: KestrinTheme.spacing.m

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("New Message")
                        font: KestrinTheme.text.titleLarge.font
                        color: KestrinTheme.adaptive.textPrimary
                    }
                    KestrinBusyButton {
                        objectName: "sendThread"
                        flat: true
                        text: qsTr("Send")
                        busy: vm.sending
                        onClicked: vm.send()
                    }
                }

                Label {
                    text: qsTr("Related Child (optional)")
                    font: KestrinTheme.text.labelLarge.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                ItemDelegate {
                    id: childBox
                    objectName: "childBox"
                    Layout.fillWidth: true
                    padding: KestrinTheme.spacing.m
                    onClicked: {
                        if (sheetRoot.picker && vm.openChildPicker()) {
                            sheetRoot.picker.vm = vm
                            sheetRoot.picker.show((childId, answered) => { if (answered) vm.childPicked(childId) })
                        }
                    }
                    background: Rectangle {
                        radius: KestrinTheme.radius.field
                        color: KestrinTheme.adaptive.surfaceVariant
                        border.width: vm.hasChild ? 1.5 : 0
                        border.color: KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.5)
                    }
                    contentItem: RowLayout {
                        spacing: KestrinTheme.spacing.m
                        KestrinIcon {
                            name: "child_care"
                            color: vm.hasChild ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textMuted
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "childText"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: vm.hasChild ? vm.childName : qsTr("Tap to select a child…")
                            font.family: KestrinTheme.fontFamily
                            font.pixelSize: KestrinTheme.text.bodyMedium.size
                            font.weight: vm.hasChild ? Font.DemiBold : Font.Normal
                            color: vm.hasChild ? KestrinTheme.adaptive.textPrimary : KestrinTheme.adaptive.textMuted
                        }
                        ToolButton {
                            objectName: "childClear"
                            visible: vm.hasChild
                            Accessible.name: qsTr("Clear")
                            onClicked: vm.clearChild()
                            KestrinIcon {
                                anchors.centerIn: parent
                                name: "close"
                                color: KestrinTheme.adaptive.textMuted
                            }
                        }
                        KestrinIcon {
                            visible: !vm.hasChild
                            name: "search"
                            color: KestrinTheme.adaptive.textMuted
                        }
                    }
                }

                KestrinTextField {
                    objectName: "subjectField"
                    Layout.fillWidth: true
                    label: qsTr("Subject")
                    placeholderText: qsTr("e.g. Weekly update, Allergy concern…")
                    text: vm.subject
                    onTextEdited: vm.subject = text
                }

                KestrinTextArea {
                    objectName: "messageField"
                    Layout.fillWidth: true
                    label: qsTr("Message")
                    placeholderText: qsTr("Write your message…")
                    minLines: 3
                    maxLines: 6
                    text: vm.message
                    onTextEdited: vm.message = text
                }

                Item { Layout.fillHeight: true }
            }
        }
    }
}
