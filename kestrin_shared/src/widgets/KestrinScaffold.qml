import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A screen's frame: the app bar (back button, title, actions at the end),
// the body (the scaffold's children), an optional floating button at the
// bottom right, on the theme's page background.
//
//   KestrinScaffold {
//       title: qsTr("Invoices")
//       actions: [ KestrinOverflowMenu { … } ]
//       fab: KestrinExtendedFab { text: qsTr("New"); onClicked: … }
//       ListView { anchors.fill: parent; … }
//   }
//
// The back button shows on a page above another in its stack and goes back
// (through the router when the stack has one); `showBack` and
// `popOnBack: false` with `backClicked` take that over.
Page {
    id: root

    property bool showAppBar: true
    property bool showBack: StackView.index > 0
    property bool popOnBack: true
    // Items at the end of the app bar (buttons, a menu).
    property alias actions: actionRow.data
    // Stands in for the title text (a title with a status line under it).
    property Item titleItem: null
    // The floating button.
    property Item fab: null

    signal backClicked()

    // Back to the page below: through the router when the stack has one.
    function goBack() {
        const view = root.StackView.view
        if (!view)
            return false
        if (view.router)
            return view.router.pop()
        if (view.depth > 1) {
            view.pop()
            return true
        }
        return false
    }

    background: Rectangle { color: KestrinTheme.page }

    header: ToolBar {
        visible: root.showAppBar
        implicitHeight: visible ? 56 : 0
        background: Rectangle { color: KestrinTheme.appBar.background }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: root.showBack ? KestrinTheme.spacing.xs : KestrinTheme.spacing.l
            anchors.rightMargin: KestrinTheme.spacing.xs
            spacing: KestrinTheme.spacing.xs

            ToolButton {
                objectName: "scaffoldBack"
                visible: root.showBack
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Back")
                Accessible.name: qsTr("Back")
                onClicked: {
                    root.backClicked()
                    if (root.popOnBack)
                        root.goBack()
                }
                KestrinIcon {
                    anchors.centerIn: parent
                    name: LayoutMirroring.enabled ? "arrow_forward" : "arrow_back"
                    size: KestrinTheme.appBar.iconSize
                    color: KestrinTheme.appBar.iconColor
                }
            }
            Item {
                id: titleSlot
                Layout.fillWidth: true
                Layout.fillHeight: true
                Label {
                    textFormat: Text.PlainText
                    objectName: "scaffoldTitle"
                    visible: root.titleItem === null
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    text: root.title
                    font: KestrinTheme.appBar.titleStyle.font
                    color: KestrinTheme.appBar.titleStyle.color
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                }
                Item {
                    id: titleHolder
                    anchors.fill: parent
                    children: root.titleItem ? [root.titleItem] : []
                }
            }
            Row {
                id: actionRow
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
            }
        }
    }

    Item {
        id: fabHolder
        objectName: "scaffoldFab"
        z: 5
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: KestrinTheme.spacing.l
        visible: root.fab !== null
        width: root.fab ? root.fab.implicitWidth : 0
        height: root.fab ? root.fab.implicitHeight : 0
        children: root.fab ? [root.fab] : []
    }

    // The title item spans the bar's title space, centred on its height.
    function _placeTitle() {
        if (!root.titleItem)
            return
        // Into the bar first: an item is anchored only to its parent or siblings.
        root.titleItem.parent = titleHolder
        root.titleItem.anchors.verticalCenter = titleHolder.verticalCenter
        root.titleItem.width = Qt.binding(() => titleHolder.width)
    }
    onTitleItemChanged: _placeTitle()
    Component.onCompleted: _placeTitle()
}
