import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Admin

// The administration hub: the school's administration screens as tiles in
// three sections; each tile pushes its screen over the shell.
KestrinScaffold {
    id: screen
    objectName: "adminScreen"
    title: "Admin"

    AdminHubViewModel { id: vm }

    KestrinListView {
        id: list
        objectName: "adminTiles"
        anchors.fill: parent
        topMargin: KestrinTheme.spacing.m
        bottomMargin: KestrinTheme.spacing.xl
        clip: true
        spacing: KestrinTheme.spacing.s
        model: vm.tiles

        delegate: ColumnLayout {
            id: entry
            required property string route
            required property string section
            required property bool firstOfSection
            required property string iconName
            required property string title
            required property string subtitle
            required property int accent

            x: (list.width - width) / 2
            width: Math.min(list.width - KestrinTheme.spacing.l * 2, 720)
            spacing: KestrinTheme.spacing.s

            KestrinSectionLabel {
                objectName: "adminSection"
                visible: entry.firstOfSection
                Layout.fillWidth: true
                Layout.topMargin: KestrinTheme.spacing.m
                text: entry.section
            }
            KestrinNavTile {
                objectName: "adminTile"
                Layout.fillWidth: true
                iconName: entry.iconName
                title: entry.title
                subtitle: entry.subtitle
                accent: [KestrinTheme.scheme.primary, KestrinTheme.scheme.secondary, KestrinTheme.scheme.tertiary,
                         KestrinTheme.scheme.tertiary, KestrinTheme.pieces.destructive][entry.accent]
                onClicked: screen.StackView.view.router.push(entry.route)
            }
        }
    }
}
