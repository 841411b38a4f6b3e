import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// "Request Supplies": an outlined button that opens the child's supply-request sheet.
Button {
    id: button
    objectName: "requestSupplies"

    property string childId
    property string schoolId
    readonly property alias sheet: supplySheet

    implicitHeight: 48
    text: qsTr("Request Supplies")
    font.family: KestrinTheme.fontFamily
    font.pixelSize: KestrinTheme.outlinedButton.label.size
    font.weight: Font.Bold
    onClicked: supplySheet.show(function() {})

    contentItem: RowLayout {
        spacing: KestrinTheme.spacing.s
        Item { Layout.fillWidth: true }
        KestrinIcon { name: "inventory_2"; size: 20; color: KestrinTheme.scheme.primary }
        Label {
            textFormat: Text.PlainText
            text: button.text
            font: button.font
            color: KestrinTheme.scheme.primary
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: KestrinTheme.outlinedButton.radius
        color: "transparent"
        border.width: 1.5
        border.color: KestrinTheme.outlinedButton.sideColor
    }

    KestrinBottomSheet {
        id: supplySheet
        maxFraction: 0.92
        sheetContent: Component {
            SupplyRequestSheet {
                childId: button.childId
                schoolId: button.schoolId
                onCloseRequested: supplySheet.dismiss()
            }
        }
    }
}
