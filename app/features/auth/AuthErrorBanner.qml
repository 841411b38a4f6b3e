import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// A failure shown above a form: error icon and message on the error tint.
Rectangle {
    id: root
    property AuthPalette colours
    property string message

    visible: message !== ""
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: colours.errorTint
    border.color: colours.error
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
            source: "qrc:/Kestrin/App/assets/icons/error.svg"
            color: root.colours.errorText
        }
        Label {
            objectName: "errorBannerText"
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.Wrap
            color: root.colours.errorText
            font.family: root.colours.font
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
