import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The tag sheet of the upload: the children with photo consent, a search by
// name, "Select all visible" and "Clear all", a checkbox per child, and
// "Done" that hands the selection to the screen. Closing it any other way
// leaves the tags as they were.
KestrinBottomSheet {
    id: sheet

    property var vm: null

    sizing: SheetController.Fraction
    heightFraction: 0.75

    sheetContent: Component {
        ColumnLayout {
            spacing: KestrinTheme.spacing.s

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Tag Children")
                    font: KestrinTheme.text.titleLarge.font
                    color: KestrinTheme.adaptive.textPrimary
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "tagSheetCount"
                    text: sheet.vm ? sheet.vm.sheetSelectedText : ""
                    font: KestrinTheme.text.labelMedium.font
                    color: KestrinTheme.scheme.primary
                }
            }
            KestrinSearchField {
                objectName: "tagSearch"
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                autoFocus: true
                placeholderText: qsTr("Search by name…")
                onSearched: text => { if (sheet.vm) sheet.vm.sheetSearch = text }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.s
                Layout.rightMargin: KestrinTheme.spacing.s
                KestrinTextButton {
                    objectName: "selectAllVisible"
                    text: qsTr("Select all visible")
                    onClicked: if (sheet.vm) sheet.vm.selectAllVisible()
                }
                Item { Layout.fillWidth: true }
                KestrinTextButton {
                    objectName: "clearAllTags"
                    text: qsTr("Clear all")
                    onClicked: if (sheet.vm) sheet.vm.clearAllTags()
                }
            }
            KestrinListView {
                objectName: "tagSheetList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: sheet.vm ? sheet.vm.sheetChildren : null
                delegate: ItemDelegate {
                    id: row
                    objectName: "tagRow_" + childId
                    required property string childId
                    required property string name
                    required property string className
                    required property string initials
                    required property string photoUrl
                    required property bool tagged
                    width: ListView.view.width
                    onClicked: sheet.vm.toggleSheetChild(childId)
                    contentItem: RowLayout {
                        spacing: KestrinTheme.spacing.m
                        KestrinAvatar {
                            avatarUrl: row.photoUrl
                            initials: row.initials
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodyLarge.font
                                color: KestrinTheme.adaptive.textPrimary
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.className
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodySmall.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                        KestrinIcon {
                            objectName: "tagCheck"
                            name: row.tagged ? "check_box" : "check_box_outline_blank"
                            color: row.tagged ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textSecondary
                        }
                    }
                }
            }
            KestrinFilledButton {
                objectName: "tagSheetDone"
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                Layout.bottomMargin: KestrinTheme.spacing.l
                text: sheet.vm ? sheet.vm.sheetDoneText : ""
                onClicked: sheet.finish(true)
            }
        }
    }
}
