import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// "Request Supplies": an outlined button that opens the child's supply-request sheet.
KestrinOutlinedButton {
    id: button
    objectName: "requestSupplies"

    property string childId
    property string schoolId
    readonly property alias sheet: supplySheet

    text: qsTr("Request Supplies")
    iconName: "inventory_2"
    tint: KestrinTheme.scheme.primary
    onClicked: supplySheet.show(function() {})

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
