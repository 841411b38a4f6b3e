import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import QtQuick.Controls.impl
import QtQuick.Layouts

// A failure shown above a form: error icon and message on the error tint.
Rectangle {
    id: root
    property string message

    visible: message !== ""
    implicitHeight: row.implicitHeight + 24
    radius: KestrinTheme.radius.banner
    color: KestrinTheme.adaptive.errorTint
    border.color: KestrinTheme.scheme.error
    border.width: 1

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        IconImage {
            Layout.alignment: Qt.AlignTop
            width: 20; height: 20
            sourceSize: Qt.size(20, 20)
            source: "image://asset/icons/error.svg"
            color: KestrinTheme.pieces.onErrorTint
        }
        Label {
            textFormat: Text.PlainText
            objectName: "errorBannerText"
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.Wrap
            color: KestrinTheme.pieces.onErrorTint
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.bodyMedium.size
            font.weight: Font.DemiBold
        }
    }
}
