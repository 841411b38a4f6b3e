import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A card holding a column of rows (KestrinInfoRow or anything else), with
// an optional title above them.
//
//   KestrinInfoCard {
//       KestrinInfoRow { iconName: "child_care"; label: qsTr("Child"); value: vm.childName }
//       KestrinInfoRow { iconName: "event"; label: qsTr("Due date"); value: vm.dueDate }
//   }
Rectangle {
    id: root

    property string title
    property real padding: KestrinTheme.spacing.l
    property real spacing: KestrinTheme.spacing.m

    default property alias rows: column.data

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    radius: KestrinTheme.card.radius
    color: KestrinTheme.card.color
    border.width: KestrinTheme.divider.thickness
    border.color: KestrinTheme.adaptive.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: root.padding
        spacing: root.spacing

        Label {
            textFormat: Text.PlainText
            objectName: "infoCardTitle"
            visible: root.title !== ""
            Layout.fillWidth: true
            text: root.title
            font: KestrinTheme.text.titleMedium.font
            color: KestrinTheme.adaptive.textPrimary
            elide: Text.ElideRight
        }
    }
}
