import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// Fills a list that has no entries: an icon in a tinted circle, a title, an
// explanation and, with both `actionLabel` and `action`, a button that adds
// the first entry.
Item {
    id: root

    property string icon          // a Material icon name, e.g. "class"
    property string title
    property string subtitle
    property string actionLabel   // empty: no button
    property var action: null     // a function; none: no button
    property string actionIcon: "add"

    readonly property bool showsAction: SharedViews.showsAction(actionLabel, action)

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 64))
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 72
            implicitHeight: 72
            radius: width / 2
            color: KestrinTheme.emptyState.circle
            KestrinIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 32
                color: KestrinTheme.adaptive.textMuted
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "emptyStateTitle"
            Layout.topMargin: 16
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.titleLarge.size
            font.weight: Font.Bold
            color: KestrinTheme.adaptive.textPrimary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "emptyStateSubtitle"
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.subtitle
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.fontSize.caption
            font.weight: Font.Medium
            color: KestrinTheme.adaptive.textSecondary
        }
        KestrinFilledButton {
            objectName: "emptyStateAction"
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            visible: root.showsAction
            iconName: root.actionIcon
            text: root.actionLabel
            onClicked: if (root.showsAction) root.action()
        }
    }
}
