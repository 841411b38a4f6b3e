import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Gallery

// Every shared control in its states, in the theme and language in force.
Page {
    id: gallery
    objectName: "componentGallery"

    background: Rectangle { color: KestrinTheme.page }

    header: ToolBar {
        background: Rectangle { color: KestrinTheme.appBar.background }
        Label {
            anchors.centerIn: parent
            text: qsTr("Component gallery")
            font: KestrinTheme.appBar.titleStyle.font
            color: KestrinTheme.appBar.foreground
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: KestrinTheme.spacing.xl

            Item { Layout.preferredHeight: KestrinTheme.spacing.s }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Buttons")
                KestrinFilledButton { text: qsTr("Save") }
                KestrinFilledButton { text: qsTr("Add"); iconName: "add" }
                KestrinFilledButton { text: qsTr("Save"); enabled: false }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Avatars")
                KestrinAvatar { initials: "AB" }
                KestrinAvatar { initials: "ZN"; radius: KestrinTheme.avatar.radius * 1.6 }
            }

            GallerySection {
                Layout.leftMargin: KestrinTheme.spacing.xl
                Layout.rightMargin: KestrinTheme.spacing.xl
                title: qsTr("Empty and loading")
                KestrinEmptyState {
                    width: 320
                    height: 260
                    icon: "class"
                    title: qsTr("No classes yet")
                    subtitle: qsTr("Classes you add appear here.")
                }
                ShimmerList { width: 320; height: 260; count: 3 }
            }

            Item { Layout.preferredHeight: KestrinTheme.spacing.xl }
        }
    }
}
