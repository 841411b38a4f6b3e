import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.WeeklyContent

// A class's weekly planner: the week bar, then the week's child of the week,
// theme, songs, books, activities, learning goals and notes, and the save.
KestrinScaffold {
    id: screen
    objectName: "weeklyContentScreen"

    property string classId

    title: qsTr("Weekly Planner")

    WeeklyContentViewModel {
        id: vm
        classId: screen.classId
        onMessage: text => SnackBar.show(text, { floating: false })
    }

    // A card of the editor: a coloured icon, the title, then its content.
    component SectionCard: Rectangle {
        id: section
        property string iconName
        property string title
        property color accent: KestrinTheme.scheme.primary
        default property alias content: body.data
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + head.implicitHeight + KestrinTheme.spacing.l * 2 + KestrinTheme.spacing.m
        radius: KestrinTheme.radius.card * 0.75
        color: KestrinTheme.card.color
        border.width: KestrinTheme.divider.thickness
        border.color: KestrinTheme.adaptive.outlineVariant
        RowLayout {
            id: head
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.l }
            spacing: KestrinTheme.spacing.s
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: KestrinTheme.radius.chip * 0.5
                color: KestrinTheme.withOpacity(section.accent, 0.2)
                KestrinIcon { anchors.centerIn: parent; name: section.iconName; size: 18; color: section.accent }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: section.title
                font: KestrinTheme.text.titleSmall.font
                color: KestrinTheme.adaptive.textPrimary
            }
        }
        ColumnLayout {
            id: body
            anchors { left: parent.left; right: parent.right; top: head.bottom }
            anchors.leftMargin: KestrinTheme.spacing.l
            anchors.rightMargin: KestrinTheme.spacing.l
            anchors.topMargin: KestrinTheme.spacing.m
            spacing: KestrinTheme.spacing.s
        }
    }

    // A list of texts as chips, each with a cross, and an input that adds one.
    component ChipListEditor: ColumnLayout {
        id: editor
        property string list
        property var items: []
        property string hint
        Layout.fillWidth: true
        spacing: KestrinTheme.spacing.s
        Flow {
            Layout.fillWidth: true
            visible: editor.items.length > 0
            spacing: KestrinTheme.spacing.xs
            Repeater {
                model: editor.items
                delegate: KestrinChip {
                    required property string modelData
                    required property int index
                    objectName: editor.list + "Chip_" + index
                    kind: KestrinChips.Input
                    text: modelData
                    onDeleteClicked: vm.remove(editor.list, index)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: KestrinTheme.spacing.s
            KestrinTextField {
                id: input
                objectName: editor.list + "Input"
                Layout.fillWidth: true
                placeholderText: editor.hint
                onTextEdited: vm.setPending(editor.list, text)
                onAccepted: vm.add(editor.list)
                onEditingFinished: vm.add(editor.list)
                Connections {
                    target: vm
                    function onPendingChanged(list) {
                        if (list === editor.list)
                            input.text = vm.pending(editor.list)
                    }
                }
            }
            RoundButton {
                objectName: editor.list + "Add"
                flat: true
                Accessible.name: editor.hint
                onClicked: vm.add(editor.list)
                contentItem: KestrinIcon { name: "add"; color: KestrinTheme.scheme.primary }
                background: Rectangle {
                    radius: width / 2
                    color: KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.16)
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The week bar.
        RowLayout {
            objectName: "weekBar"
            Layout.fillWidth: true
            Layout.margins: KestrinTheme.spacing.m
            ToolButton {
                objectName: "previousWeek"
                Accessible.name: qsTr("Previous week")
                contentItem: KestrinIcon { name: "chevron_left" }
                onClicked: vm.previousWeek()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "weekRange"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: vm.weekRange
                font: KestrinTheme.text.titleMedium.font
                color: KestrinTheme.adaptive.textPrimary
            }
            ToolButton {
                objectName: "nextWeek"
                Accessible.name: qsTr("Next week")
                contentItem: KestrinIcon { name: "chevron_right" }
                onClicked: vm.nextWeek()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ShimmerList {
                anchors.fill: parent
                anchors.margins: KestrinTheme.spacing.l
                visible: vm.state.loading
                count: 5
                itemHeight: 90
            }

            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: parent.width - KestrinTheme.spacing.xl * 2
                visible: vm.state.hasError
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Error: %1").arg(vm.state.error)
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }

            Flickable {
                id: flick
                objectName: "weeklyEditor"
                anchors.fill: parent
                visible: !vm.state.loading && !vm.state.hasError
                contentWidth: width
                contentHeight: page.implicitHeight + KestrinTheme.spacing.xxl
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: page
                    x: (flick.width - width) / 2
                    width: Math.min(flick.width - KestrinTheme.spacing.l * 2, 720)
                    spacing: KestrinTheme.spacing.m

                    // The child of the week.
                    ItemDelegate {
                        objectName: "childOfTheWeek"
                        Layout.fillWidth: true
                        padding: KestrinTheme.spacing.l
                        onClicked: picker.show((childId, answered) => { if (answered) vm.childPicked(childId) })
                        background: Rectangle {
                            radius: KestrinTheme.radius.card * 0.75
                            color: KestrinTheme.card.color
                            border.width: KestrinTheme.divider.thickness
                            border.color: KestrinTheme.adaptive.outlineVariant
                        }
                        contentItem: ColumnLayout {
                            spacing: KestrinTheme.spacing.s
                            RowLayout {
                                spacing: KestrinTheme.spacing.s
                                KestrinIcon { name: "star"; color: KestrinTheme.scheme.secondary }
                                Label {
                                    text: qsTr("Child of the Week")
                                    font: KestrinTheme.text.titleSmall.font
                                    color: KestrinTheme.adaptive.textPrimary
                                }
                            }
                            Label {
                                objectName: "childPrompt"
                                visible: !vm.childShown
                                text: qsTr("Tap to select a child…")
                                font: KestrinTheme.text.bodyMedium.font
                                color: KestrinTheme.adaptive.textMuted
                            }
                            RowLayout {
                                visible: vm.childShown
                                spacing: KestrinTheme.spacing.m
                                KestrinAvatar {
                                    avatarUrl: vm.childPhoto
                                    initials: vm.childInitials
                                    radius: KestrinTheme.avatar.radius * 1.2
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label {
                                        textFormat: Text.PlainText
                                        objectName: "childName"
                                        Layout.fillWidth: true
                                        text: vm.childName
                                        elide: Text.ElideRight
                                        font: KestrinTheme.text.bodyLarge.font
                                        color: KestrinTheme.adaptive.textPrimary
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        visible: vm.childClass !== ""
                                        text: vm.childClass
                                        font: KestrinTheme.text.bodySmall.font
                                        color: KestrinTheme.adaptive.textSecondary
                                    }
                                }
                                ToolButton {
                                    objectName: "clearChild"
                                    Accessible.name: qsTr("Clear")
                                    contentItem: KestrinIcon { name: "close" }
                                    onClicked: vm.clearChild()
                                }
                            }
                        }
                    }

                    SectionCard {
                        iconName: "palette"
                        title: qsTr("Theme")
                        accent: vm.sectionAccent("theme")
                        KestrinTextField {
                            objectName: "themeField"
                            Layout.fillWidth: true
                            placeholderText: qsTr("e.g. Under the Sea")
                            text: vm.theme
                            onTextEdited: vm.theme = text
                        }
                        KestrinTextArea {
                            objectName: "themeDescriptionField"
                            Layout.fillWidth: true
                            minLines: 2
                            placeholderText: qsTr("Brief description of the week's theme")
                            text: vm.themeDescription
                            onTextChanged: if (text !== vm.themeDescription) vm.themeDescription = text
                        }
                    }
                    SectionCard {
                        iconName: "music_note"
                        title: qsTr("Songs")
                        accent: vm.sectionAccent("songs")
                        ChipListEditor { list: "songs"; items: vm.songs; hint: qsTr("Add a song...") }
                    }
                    SectionCard {
                        iconName: "menu_book"
                        title: qsTr("Books")
                        accent: vm.sectionAccent("books")
                        ChipListEditor { list: "books"; items: vm.books; hint: qsTr("Add a book...") }
                    }
                    SectionCard {
                        iconName: "sports_handball"
                        title: qsTr("Activities")
                        accent: vm.sectionAccent("activities")
                        ChipListEditor { list: "activities"; items: vm.activities; hint: qsTr("Add an activity...") }
                    }
                    SectionCard {
                        iconName: "school"
                        title: qsTr("Learning Goals")
                        accent: vm.sectionAccent("goals")
                        ChipListEditor { list: "goals"; items: vm.goals; hint: qsTr("Add a learning goal...") }
                    }
                    SectionCard {
                        iconName: "notes"
                        title: qsTr("Notes")
                        accent: vm.sectionAccent("notes")
                        KestrinTextArea {
                            objectName: "notesField"
                            Layout.fillWidth: true
                            minLines: 3
                            placeholderText: qsTr("Any additional notes for this week")
                            text: vm.notes
                            onTextChanged: if (text !== vm.notes) vm.notes = text
                        }
                    }

                    KestrinBusyButton {
                        objectName: "saveWeek"
                        Layout.fillWidth: true
                        text: qsTr("Save Week")
                        iconName: "save"
                        spinnerReplacesIcon: true
                        busy: vm.saving
                        enabled: !vm.saving
                        onClicked: vm.save()
                    }
                }
            }
        }
    }

    KestrinBottomSheet {
        id: picker
        objectName: "childOfTheWeekPicker"
        sizing: SheetController.Draggable
        initialFraction: 0.65
        minFraction: 0.40
        maxFraction: 0.92
        onFinished: vm.pickerSearch = ""

        sheetContent: Component {
            ColumnLayout {
                spacing: KestrinTheme.spacing.s
                Label {
                    Layout.leftMargin: KestrinTheme.spacing.l
                    text: qsTr("Child of the Week")
                    font: KestrinTheme.text.titleLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                KestrinSearchField {
                    objectName: "pickerSearch"
                    Layout.fillWidth: true
                    Layout.leftMargin: KestrinTheme.spacing.l
                    Layout.rightMargin: KestrinTheme.spacing.l
                    autoFocus: true
                    placeholderText: qsTr("Search children...")
                    onSearched: text => vm.pickerSearch = text
                }
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: vm.pickerState.loading
                    running: visible
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.margins: KestrinTheme.spacing.l
                    visible: vm.pickerState.hasError || vm.pickerEmptyText !== ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: vm.pickerState.hasError ? vm.pickerState.error : vm.pickerEmptyText
                    font: KestrinTheme.text.bodyMedium.font
                    color: KestrinTheme.adaptive.textSecondary
                }
                KestrinListView {
                    objectName: "weeklyPickerList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !vm.pickerState.loading && !vm.pickerState.hasError
                    clip: true
                    model: vm.pickerChildren
                    delegate: ItemDelegate {
                        id: row
                        required property string childId
                        required property string name
                        required property string initials
                        required property string photoUrl
                        required property bool chosen
                        objectName: "pickWeekly_" + childId
                        width: ListView.view.width
                        onClicked: picker.finish(childId)
                        background: Rectangle {
                            color: row.chosen ? KestrinTheme.withOpacity(KestrinTheme.scheme.primary, 0.12)
                                              : row.hovered ? KestrinTheme.adaptive.surfaceVariant : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: KestrinTheme.spacing.m
                            KestrinAvatar {
                                avatarUrl: row.photoUrl
                                initials: row.initials
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                font.family: KestrinTheme.text.bodyLarge.font.family
                                font.pixelSize: KestrinTheme.text.bodyLarge.size
                                font.bold: row.chosen
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            KestrinIcon {
                                visible: row.chosen
                                name: "check"
                                color: KestrinTheme.scheme.primary
                            }
                        }
                    }
                }
            }
        }
    }
}
