import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Messages

// The new thread's child picker: a search by name or class over the
// children the user may pick, in their given order; a tap answers the
// child's id.
KestrinBottomSheet {
    id: picker
    objectName: "childPickerSheet"

    property NewThreadViewModel vm: null

    sizing: SheetController.Fraction
    heightFraction: 0.75

    sheetContent: Component {
        ColumnLayout {
            spacing: KestrinTheme.spacing.s

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                text: qsTr("Select Child")
                font: KestrinTheme.text.titleLarge.font
                color: KestrinTheme.adaptive.textPrimary
            }
            KestrinSearchField {
                objectName: "childSearch"
                Layout.fillWidth: true
                Layout.leftMargin: KestrinTheme.spacing.l
                Layout.rightMargin: KestrinTheme.spacing.l
                autoFocus: true
                placeholderText: qsTr("Search by name or class…")
                onSearched: text => { if (picker.vm) picker.vm.pickerQuery = text }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "noChildMatch"
                Layout.fillWidth: true
                Layout.margins: KestrinTheme.spacing.l
                visible: picker.vm !== null && picker.vm.pickerCount === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: picker.vm ? picker.vm.pickerEmptyText : ""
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
                                font.family: KestrinTheme.fontFamily
                                font.pixelSize: KestrinTheme.text.bodyMedium.size
                                font.weight: Font.DemiBold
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
                            name: "chevron_right"
                            color: KestrinTheme.adaptive.textMuted
                        }
                    }
                }
            }
        }
    }
}
