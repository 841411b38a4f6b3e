import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared

// A list row that can be swiped one way to run an action (clearing a
// notice, say). The row follows the pointer only in `direction` (from the
// end towards the start by default: right to left in left-to-right text),
// uncovering the action behind it; let go past 40 % of its width, or flung,
// it says `action()`; either way it springs back, so the list decides what
// becomes of the row.
//
//   KestrinSwipeRow {
//       width: ListView.view.width
//       actionText: qsTr("Clear"); actionIcon: "check_circle"
//       onAction: vm.clear(announcementId)
//       AnnouncementTile { … }
//   }
Item {
    id: root

    property int direction: KestrinListRules.EndToStart
    property string actionText
    property string actionIcon: "check_circle"
    property color actionColor: KestrinTheme.scheme.primary
    property color actionBackground: KestrinTheme.adaptive.successTint
    property real cornerRadius: KestrinTheme.radius.card
    // How far the row stands off its place now.
    readonly property real offset: slider.x
    readonly property bool rightToLeft: LayoutMirroring.enabled

    default property alias contentData: slider.data

    signal action()

    implicitWidth: slider.childrenRect.width
    implicitHeight: slider.childrenRect.height
    clip: true

    // Behind the row: the action, on the side the row uncovers.
    Rectangle {
        objectName: "swipeBackground"
        anchors.fill: parent
        visible: slider.x !== 0
        radius: root.cornerRadius
        color: root.actionBackground
        // Placed by where the row went, in window terms.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        RowLayout {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: slider.x < 0 ? parent.right : undefined
            anchors.left: slider.x > 0 ? parent.left : undefined
            anchors.leftMargin: KestrinTheme.spacing.xl
            anchors.rightMargin: KestrinTheme.spacing.xl
            spacing: KestrinTheme.spacing.s

            KestrinIcon {
                name: root.actionIcon
                color: root.actionColor
            }
            Label {
                textFormat: Text.PlainText
                text: root.actionText
                visible: text !== ""
                color: root.actionColor
                font.family: KestrinTheme.fontFamily
                font.pixelSize: KestrinTheme.text.labelLarge.size
                font.weight: Font.Bold
            }
        }
    }

    Item {
        id: slider
        objectName: "swipeContent"
        width: root.width
        height: root.height
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    // Under an open sheet or dialog the row is out of reach: a drag inside
    // the sheet never swipes it.
    KestrinModalCover {
        id: cover
        item: root
    }

    DragHandler {
        id: drag
        enabled: !cover.covered
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        property real lastVelocity: 0

        onTranslationChanged: {
            if (active)
                slider.x = KestrinListRules.swipeOffset(translation.x, root.width, root.direction, root.rightToLeft)
        }
        onCentroidChanged: if (active) lastVelocity = centroid.velocity.x
        onActiveChanged: {
            if (active) {
                lastVelocity = 0
                return
            }
            const runs = KestrinListRules.swipeRunsAction(slider.x, root.width, lastVelocity,
                                                          root.direction, root.rightToLeft)
            slider.x = 0
            if (runs)
                root.action()
        }
    }
}
