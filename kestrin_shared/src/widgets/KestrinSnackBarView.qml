import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// The snack bar of one window, made by its SnackBarHost (see snack_bar.h):
// shows the host's message above every page, sheet and dialog of the window,
// clear of the open sheet or dialog on top.
// Pages do not use this file; they call SnackBar.show(...).
Popup {
    id: view
    objectName: "kestrinSnackBar"

    property SnackBarHost host: null

    // The open sheet or dialog on top of the window (empty: none): its main
    // buttons stay in sight and within reach. One that reaches the bottom of
    // the window lifts the bar, which then floats above it (or, without room
    // there, at the window's top).
    readonly property rect keptClear: host ? host.keptClear : Qt.rect(0, 0, 0, 0)
    readonly property bool lifted: host && parent ? host.lifted(parent.height, keptClear) : false
    readonly property bool floatingBar: (host ? host.floating : true) || lifted
    readonly property color fill: host && host.hasBackground ? host.background : KestrinTheme.overlay.snackBarBackground
    readonly property color ink: host ? host.textColorOn(fill, KestrinTheme.overlay.snackBarForeground,
                                                         KestrinTheme.overlay.snackBarBackground)
                                      : KestrinTheme.overlay.snackBarForeground
    readonly property real margin: KestrinTheme.spacing.l

    // Above the window's sheets and dialogs; never takes focus or input
    // outside itself.
    z: 1000
    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose
    visible: host ? host.shown : false

    width: parent ? (floatingBar ? Math.min(parent.width - 2 * margin, KestrinTheme.overlay.snackBarMaxWidth)
                                 : parent.width)
                  : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (host ? host.barTop(parent.height, height, margin, floatingBar, keptClear)
                      : parent.height - height - (floatingBar ? margin : 0))
              : 0
    leftPadding: KestrinTheme.spacing.l
    rightPadding: KestrinTheme.spacing.l
    topPadding: KestrinTheme.spacing.m + 2
    bottomPadding: KestrinTheme.spacing.m + 2

    background: Rectangle {
        color: view.fill
        radius: view.floatingBar ? KestrinTheme.radius.floatingSnackBar : KestrinTheme.radius.snackBar
        // A bar along the bottom edge is rounded at the top only.
        Rectangle {
            visible: !view.floatingBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Label {
        id: label
        textFormat: Text.PlainText
        objectName: "snackBarText"
        text: view.host ? view.host.text : ""
        wrapMode: Text.Wrap
        color: view.ink
        font: KestrinTheme.text.bodyMedium.font
        // A message that replaces another shows itself by a short fade.
        NumberAnimation on opacity {
            id: pulse
            running: false
            from: 0.2
            to: 1
            duration: 150
        }
    }

    // A click puts the message away.
    TapHandler {
        onTapped: if (view.host) view.host.hide()
    }

    property int shownSerial: 0
    Connections {
        target: view.host
        function onChanged() {
            if (view.host.serial === view.shownSerial)
                return;
            if (view.opened)
                pulse.restart();
            view.shownSerial = view.host.serial;
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }
}
