import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// The report's child picker: a sheet with a search by name or class, the
// count of children listed and one row per child; a tap answers its id.
KestrinBottomSheet {
    id: picker

    property var vm: null
    property string title: qsTr("Select Child")
    property string subtitle

    sizing: SheetController.Fraction
    heightFraction: 0.85

    sheetContent: Component {
        ColumnLayout {
            spacing: KestrinTheme.spacing.s

            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                text: picker.title
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                visible: picker.subtitle !== ""
                text: picker.subtitle
                wrapMode: Text.WordWrap
                font: KestrinTheme.text.bodySmall.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinSearchField {
                objectName: "childSearch"
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                autoFocus: true
                placeholderText: qsTr("Search by name or class…")
                onSearched: text => { if (picker.vm) picker.vm.pickerSearch = text }
            }
            Label {
                textFormat: Text.PlainText
                Layout.leftMargin: KestrinTheme.spacing.l
                text: qsTr("%n child(ren)", "", picker.vm ? picker.vm.pickerCount : 0)
                font: KestrinTheme.text.labelMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.margins: KestrinTheme.spacing.l
                visible: picker.vm !== null && picker.vm.pickerCount === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: picker.vm ? qsTr("No children match \"%1\"").arg(picker.vm.pickerSearch) : ""
                font: KestrinTheme.text.bodyMedium.font
                color: KestrinTheme.adaptive.textSecondary
            }
            KestrinListView {
                objectName: "childPickerList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: picker.vm ? picker.vm.pickerChildren : null
                delegate: ItemDelegate {
                    id: row
                    objectName: "pick_" + childId
                    required property string childId
                    required property string name
                    required property string className
                    required property string initials
                    required property string photoUrl
                    required property bool allergy
                    required property bool marked
                    width: ListView.view.width
                    onClicked: picker.finish(childId)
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
                                visible: row.className !== ""
                                text: row.className
                                elide: Text.ElideRight
                                font: KestrinTheme.text.bodySmall.font
                                color: KestrinTheme.adaptive.textSecondary
                            }
                        }
                        KestrinIcon {
                            visible: row.allergy
                            name: "warning"
                            color: KestrinTheme.scheme.error
                        }
                        KestrinIcon {
                            name: row.marked ? "check_circle" : "chevron_right"
                            color: row.marked ? KestrinTheme.scheme.primary : KestrinTheme.adaptive.textMuted
                        }
                    }
                }
            }
        }
    }
}
