import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.Features.Families

// The link sheet: the school's children without a family, a search over
// them; a tap links the child to the family.
Item {
    id: root
    objectName: "linkChildContent"

    property KestrinBottomSheet sheet
    property string familyId

    LinkChildViewModel {
        id: vm
        familyId: root.familyId
        onLinked: if (root.sheet) root.sheet.finish(true)
        onFailed: (message) => SnackBar.show(message)
        Component.onCompleted: load()
    }

    ColumnLayout {
        anchors { fill: parent; leftMargin: KestrinTheme.spacing.xl; rightMargin: KestrinTheme.spacing.xl; bottomMargin: KestrinTheme.spacing.m }
        spacing: KestrinTheme.spacing.m

        Label {
            Layout.fillWidth: true
            text: qsTr("Link Child to Family")
            font: KestrinTheme.text.titleLarge.font
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Tap a child to link them to this family")
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textSecondary
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: vm.hasSchool && !vm.loaded
            running: visible
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: vm.loadError !== ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: vm.loadError
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textMuted
        }
        Label {
            objectName: "allChildrenLinked"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.loaded && vm.totalCount === 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: qsTr("All children are already linked to a family.")
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textMuted
        }
        KestrinSearchField {
            objectName: "linkChildSearch"
            Layout.fillWidth: true
            visible: vm.loaded && vm.totalCount > 0
            placeholderText: qsTr("Search by name…")
            onSearched: (text) => vm.query = text
        }
        KestrinListView {
            id: list
            objectName: "unlinkedChildren"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: vm.loaded && vm.totalCount > 0
            clip: true
            model: vm.children
            delegate: ItemDelegate {
                id: row
                required property string childId
                required property string fullName
                required property string initials
                required property string photoUrl
                required property string classText
                objectName: "unlinkedChild-" + childId
                width: list.width
                enabled: !vm.linking
                onClicked: vm.link(row.childId)
                contentItem: RowLayout {
                    spacing: KestrinTheme.spacing.m
                    KestrinAvatar {
                        readonly property real size: 36
                        radius: size / 2
                        avatarUrl: row.photoUrl
                        initials: row.initials
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.fullName; elide: Text.ElideRight; font: KestrinTheme.text.titleSmall.font; color: KestrinTheme.adaptive.textPrimary }
                        Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.classText; font: KestrinTheme.text.bodySmall.font; color: KestrinTheme.adaptive.textSecondary }
                    }
                    KestrinIcon { name: "add_circle"; color: KestrinTheme.adaptive.textSecondary }
                }
            }
        }
    }
}
