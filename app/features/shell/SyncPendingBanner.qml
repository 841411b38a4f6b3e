import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App

// Changes waiting to reach the backend, or being offline; the whole strip
// is one tap target.
Rectangle {
    id: banner
    objectName: "syncPendingBanner"

    property bool offline: false
    property bool busy: !offline
    property string message
    property string notice
    property string trailing
    property color background
    property color foreground
    signal tapped()

    implicitHeight: visible ? row.implicitHeight + 16 : 0
    color: background

    MouseArea {
        anchors.fill: parent
        onClicked: banner.tapped()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        BusyIndicator {
            visible: banner.busy
            running: visible
            Material.accent: banner.foreground
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
        }
        KestrinIcon {
            visible: banner.offline
            name: "cloud_off"
            size: 18
            color: banner.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                textFormat: Text.PlainText
                objectName: "syncBannerMessage"
                Layout.fillWidth: true
                text: banner.message
                font: KestrinTheme.syncBanner.message.font
                elide: Text.ElideRight
                color: banner.foreground
            }
            Label {
                textFormat: Text.PlainText
                objectName: "syncBannerNotice"
                Layout.fillWidth: true
                visible: banner.notice !== ""
                text: banner.notice
                font: KestrinTheme.syncBanner.trailing.font
                wrapMode: Text.Wrap
                color: banner.foreground
            }
        }
        Label {
            textFormat: Text.PlainText
            visible: banner.trailing !== ""
            text: banner.trailing
            font: KestrinTheme.syncBanner.trailing.font
            color: banner.foreground
        }
    }
}
