import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// Tells that the rows shown are the copy kept on this machine (the backend
// had not answered in time, or could not be reached), until the backend's
// rows arrive: a bar across a column, or, with `floating`, a small pill over
// the top of the page's list. Shown by the view model's "from the cache":
//
//   KestrinCachedNotice { Layout.fillWidth: true; shown: vm.logsFromCache }
//   KestrinCachedNotice { floating: true; shown: vm.state.fromCache }
Rectangle {
    id: notice
    objectName: "cachedNotice"

    property bool shown: false
    // Over the top of its parent, in the middle, rather than a bar of a layout.
    property bool floating: false

    visible: shown
    z: floating ? 2 : 0
    anchors.top: floating && parent ? parent.top : undefined
    anchors.topMargin: floating ? KestrinTheme.spacing.s : 0
    anchors.horizontalCenter: floating && parent ? parent.horizontalCenter : undefined
    width: floating ? Math.min(implicitWidth, parent ? parent.width - KestrinTheme.spacing.l * 2 : implicitWidth)
                    : implicitWidth
    implicitWidth: row.implicitWidth + KestrinTheme.spacing.l * 2
    implicitHeight: row.implicitHeight + KestrinTheme.spacing.s * 2
    radius: floating ? height / 2 : 0
    color: KestrinTheme.adaptive.surfaceVariant
    border.width: floating ? 1 : 0
    border.color: KestrinTheme.adaptive.outlineVariant

    RowLayout {
        id: row
        anchors.centerIn: parent
        width: Math.min(notice.width - KestrinTheme.spacing.l * 2, 720)
        spacing: KestrinTheme.spacing.s
        KestrinIcon { name: "cloud_off"; size: 18; color: KestrinTheme.adaptive.textSecondary }
        Label {
            objectName: "cachedNoticeText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("Showing cached content")
            font: KestrinTheme.text.bodySmall.font
            color: KestrinTheme.adaptive.textSecondary
        }
    }
}
