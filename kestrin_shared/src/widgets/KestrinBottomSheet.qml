pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A modal bottom sheet: a panel that rises from the bottom of the window over
// a dim, with rounded top corners and a drag handle, and answers the code
// that opened it (a SheetRequest: a value, or none when dismissed).
//
//     KestrinBottomSheet {
//         id: picker
//         sizing: SheetController.Draggable
//         initialFraction: 0.65; minFraction: 0.40; maxFraction: 0.92
//         sheetContent: Component {
//             ChildList { onPicked: id => picker.finish(id) }
//         }
//     }
//     onClicked: picker.show((childId, answered) => { if (answered) vm.select(childId) })
//     // or, awaited in C++: onClicked: vm.pickChild(picker.show())
//
// Sizing (SheetController): ContentSized (as high as the content, at most
// maxFraction of the window, by default all of it: the sheet that may take
// the whole window when its content needs it), Fraction (heightFraction of
// the window),
// FullHeight, or Draggable (opens at initialFraction, dragged by its handle
// between minFraction and maxFraction). The content is made afresh at every
// opening and destroyed once the sheet has closed; it fills the panel below
// the handle (content that may be higher than the panel scrolls itself). A
// content whose root declares `property KestrinBottomSheet sheet` is handed
// the sheet.
//
// A sheet that opens often with a large content keeps it (`keepContent`): it
// is made once, by prepare() in the background between frames (or at the
// first opening when it is not there yet) and stays, with what it shows,
// between openings: the opener sets it up for each one (see
// preparedContent(), and showThen(), which does it while the slide's first
// frame is drawn). While the sheet is closed the kept content waits in
// the window, hidden, so that what draws it is kept too: a closed popup's
// items are in no window, and everything in them would otherwise be set up
// for drawing anew in the frame after the tap that opens it.
//
// The content is loaded by a Loader: in Qt 6.4 a Loader cannot make a
// component of a file with `pragma ComponentBehavior: Bound`, so a file that
// declares its sheet's content inline goes without that pragma.
//
// It goes away with an answer through finish(value), and without one through
// dismiss(), a drag down past the rules of sheet_geometry.h (dismissOnDrag),
// a click on the dim (dismissOnOutsideClick) or Esc (dismissOnEscape).
Popup {
    id: sheet
    objectName: "kestrinBottomSheet"

    property int sizing: SheetController.ContentSized
    property real heightFraction: 0.5
    property real initialFraction: 0.5
    property real minFraction: 0.25
    property real maxFraction: 1
    property bool dismissOnOutsideClick: true
    property bool dismissOnDrag: true
    property bool dismissOnEscape: true
    property bool showHandle: true
    property Component sheetContent: null
    property bool keepContent: false

    // The content made for this opening (null while closed; with
    // keepContent, the kept content once made).
    readonly property QtObject contentObject: loader.item
    // Up, and the frame that shows it up is on screen. What a content
    // leaves until the slide is over (rows below the first screenful) waits
    // for this, not for `opened`: `opened` comes within the slide's last
    // step, and work done there holds up its last frame.
    readonly property bool settled: internal.settled
    // The request of the latest opening (null before the first).
    readonly property SheetRequest request: answer.request
    // The sheet's geometry (height, drag) for tests and special contents.
    readonly property SheetController controller: geometry

    // The answer of an opening, when it is given.
    signal finished(bool answered, var value)

    // With keepContent: starts making the content in the background.
    function prepare() {
        if (!sheet.keepContent || internal.kept)
            return;
        internal.background = true;
        internal.kept = true;
    }
    // With keepContent: the content, made now when it is not there yet (one
    // being made in the background is finished at once).
    function preparedContent() {
        internal.kept = true;
        internal.background = false;
        return loader.item;
    }

    // Opens the sheet; `callback(value, answered)` runs once it is answered
    // (a dismissal passes undefined and false). Returns the opening's
    // SheetRequest. While open, returns the open request.
    function show(callback) {
        const fresh = !answer.pending;
        const request = answer.begin(callback);
        if (fresh) {
            geometry.reset();
            if (sheet.keepContent) {
                preparedContent();
            } else {
                // A new content every opening, also when the last one is still closing.
                internal.live = false;
                internal.live = true;
            }
            sheet.open();
        }
        return request;
    }
    // With keepContent: opens the sheet at once, and sets the kept content
    // up for this opening (`setUp(content)`) once the first frame of the
    // slide is on its way: what the content changes is then done while that
    // frame is drawn, not before it, and the tap's frame holds only the
    // sheet. Till then the content waits where it waited while the sheet was
    // closed (what it showed last time is not this opening's); it comes into
    // the sheet as it is set up, at the latest when the sheet is up. An open
    // sheet sets it up at once; one closed before it was set up sets nothing
    // up.
    function showThen(setUp, callback) {
        const later = !answer.pending && sheet.keepContent && loader.item && waiting.window();
        if (later) {
            // Opened again while it slides out: the content waits meanwhile.
            if (loader.item.parent === loader)
                waiting.begin(false);
            setUpLater.pending = setUp;
            setUpLater.asked = false;
            setUpSoon.restart();
        }
        const request = sheet.show(callback);
        if (!later && loader.item)
            setUp(loader.item);
        return request;
    }
    // Closes the sheet with `value` as its answer.
    function finish(value) {
        answer.finish(value);
        close();
    }
    // Closes the sheet without an answer.
    function dismiss() {
        answer.dismiss();
        close();
    }

    SheetRequestSlot {
        id: answer
        onFinished: (answered, value) => sheet.finished(answered, value)
    }
    QtObject {
        id: internal
        property bool live: false
        // The kept content is made (or being made), in the background.
        property bool kept: false
        property bool background: false
        // Up and shown (see `settled`); up, waiting for the frame that shows it.
        property bool settled: false
        property bool awaitingFrame: false
        // Frames still to be shown before the sheet counts as settled.
        property int framesLeft: 0
        function settle() {
            internal.awaitingFrame = false;
            internal.settled = true;
        }
    }
    onOpened: {
        // A machine too slow to draw the slide's first frame before its end.
        if (setUpLater.pending)
            setUpLater.run();
        // The last step of the slide may draw nothing new (the sheet sits on
        // whole pixels), so the frame that shows it up is asked for. The
        // render thread's report of a frame drawn before may still be on its
        // way: the second report after this one is that frame (the first
        // asks for yet another).
        internal.framesLeft = 2;
        internal.awaitingFrame = true;
        settleSoon.restart();
        if (sheet.contentItem && sheet.contentItem.Window.window)
            sheet.contentItem.Window.window.update();
    }
    Connections {
        target: sheet.contentItem ? sheet.contentItem.Window.window : null
        enabled: internal.awaitingFrame
        function onFrameSwapped() {
            internal.framesLeft -= 1;
            if (internal.framesLeft <= 0)
                internal.settle();
            else
                sheet.contentItem.Window.window.update();
        }
    }
    // A window that draws no frames (not shown): a while after it came up.
    // Long enough that a loaded machine's slow frame still comes first.
    Timer {
        id: settleSoon
        interval: 1000
        onTriggered: if (internal.awaitingFrame) internal.settle()
    }
    // 0 when up, 1 when hidden below the window's edge (opening and closing).
    property real slide: 1
    property real shownHeight: geometry.panelHeight
    property real shownOffset: geometry.offset
    Behavior on shownHeight {
        enabled: !geometry.dragging && sheet.opened
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on shownOffset {
        enabled: !geometry.dragging && sheet.opened
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    // A press outside within a double click's time of the opening is the
    // second click of the one that opened the sheet: it does not close it.
    closePolicy: (dismissOnEscape ? Popup.CloseOnEscape : Popup.NoAutoClose)
                 | (dismissOnOutsideClick && !justOpened.running ? Popup.CloseOnPressOutside : Popup.NoAutoClose)
    onAboutToShow: {
        justOpened.restart();
        // (An opening by showThen() brings the content in as it sets it up.)
        if (!setUpLater.pending)
            waiting.end();
    }
    Timer {
        id: justOpened
        interval: Qt.styleHints.mouseDoubleClickInterval
    }
    width: parent ? Math.min(parent.width, KestrinTheme.overlay.sheetMaxWidth) : 0
    height: shownHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.round(parent.height - shownHeight + shownOffset + slide * shownHeight) : 0

    SheetController {
        id: geometry
        sizing: sheet.sizing
        availableHeight: sheet.parent ? sheet.parent.height : 0
        contentHeight: handleStrip.height + loader.implicitHeight
        heightFraction: sheet.heightFraction
        initialFraction: sheet.initialFraction
        minFraction: sheet.minFraction
        maxFraction: sheet.maxFraction
        dragDismiss: sheet.dismissOnDrag
        onDismissRequested: sheet.dismiss()
    }

    Overlay.modal: Rectangle {
        color: KestrinTheme.overlay.scrim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    background: Rectangle {
        color: KestrinTheme.overlay.sheetBackground
        radius: KestrinTheme.radius.sheet
        // Rounded at the top only.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        clip: true

        Item {
            id: handleStrip
            objectName: "sheetHandle"
            visible: sheet.showHandle
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: sheet.showHandle ? KestrinTheme.spacing.xl : 0

            Rectangle {
                anchors.centerIn: parent
                width: KestrinTheme.overlay.handleWidth
                height: KestrinTheme.overlay.handleHeight
                radius: height / 2
                color: KestrinTheme.overlay.handle
            }

            // The pointer's scene position, so the sheet moving under it does
            // not move the drag.
            MouseArea {
                objectName: "sheetDragArea"
                anchors.fill: parent
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                preventStealing: true
                onPressed: mouse => geometry.press(mapToItem(null, mouse.x, mouse.y).y)
                onPositionChanged: mouse => geometry.move(mapToItem(null, mouse.x, mouse.y).y)
                onReleased: geometry.release()
                onCanceled: geometry.release()
            }
        }

        Loader {
            id: loader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: handleStrip.bottom
            anchors.bottom: parent.bottom
            active: internal.live || (sheet.keepContent && internal.kept)
            asynchronous: internal.background
            sourceComponent: sheet.sheetContent
            onLoaded: {
                if (item.hasOwnProperty("sheet"))
                    item.sheet = sheet;
                if (internal.background && !sheet.visible)
                    waiting.begin(true);
            }
        }
    }

    // Where a kept content waits while the sheet is closed: an item of the
    // sheet's window, hidden, left of the window, a focus scope of its own
    // (what has the focus in the content keeps it there, and takes nothing
    // from the page). The content goes there once the sheet has slid out
    // and comes back as the sheet starts to open: it stays in the window all
    // along.
    //
    // A content made in the background is drawn once there, where nobody
    // sees it, and hidden again once the frame with it is shown: the first
    // drawing of a large content (its texts, pictures and what draws them)
    // then comes while the screen is still, rather than in the first frame
    // after the tap that opens it.
    QtObject {
        id: waiting
        property Item place: null
        // Shown for its first drawing: the frames still to be shown.
        property int framesLeft: 0
        // The sheet's window (its own items are in none while it is closed).
        function window() {
            return sheet.parent ? sheet.parent.Window.window : null;
        }
        // The kept content goes to its place (and is drawn there once when
        // `draw`).
        function begin(draw) {
            const content = loader.item;
            const window = waiting.window();
            if (!sheet.keepContent || !content || !window)
                return;
            if (!waiting.place)
                waiting.place = placeComponent.createObject(window.contentItem);
            content.parent = waiting.place;
            if (draw) {
                waiting.framesLeft = 2;
                waiting.place.visible = true;
                drawnSoon.restart();
                window.update();
            }
        }
        // The kept content back in the sheet (as it starts to open).
        function end() {
            drawn();
            if (loader.item && loader.item.parent !== loader)
                loader.item.parent = loader;
        }
        function drawn() {
            drawnSoon.stop();
            waiting.framesLeft = 0;
            if (waiting.place)
                waiting.place.visible = false;
        }
    }
    Component {
        id: placeComponent
        FocusScope {
            visible: false
            x: -width - 16
            width: loader.width
            height: loader.height
            Accessible.ignored: true
        }
    }
    // The render thread's report of a frame drawn before may still be on its
    // way: the second report after the content was shown is its frame.
    Connections {
        target: waiting.framesLeft > 0 ? waiting.window() : null
        function onFrameSwapped() {
            waiting.framesLeft -= 1;
            if (waiting.framesLeft <= 0)
                waiting.drawn();
        }
    }
    // A window that draws no frames (not shown) shows it no longer.
    Timer {
        id: drawnSoon
        interval: 1000
        onTriggered: waiting.drawn()
    }
    // The set-up of an opening by showThen(), once its first frame is synced.
    QtObject {
        id: setUpLater
        property var pending: null
        // Asked to run after the frame's synchronisation (afterAnimating
        // comes just before it, on this thread).
        property bool asked: false
        function run() {
            setUpSoon.stop();
            const setUp = setUpLater.pending;
            setUpLater.pending = null;
            setUpLater.asked = false;
            if (!setUp)
                return;
            waiting.end();
            if (loader.item)
                setUp(loader.item);
        }
        // Closed before it was set up: nothing is set up, and the content
        // stays where it waits.
        function drop() {
            setUpSoon.stop();
            setUpLater.pending = null;
            setUpLater.asked = false;
        }
    }
    Connections {
        target: setUpLater.pending && !setUpLater.asked ? waiting.window() : null
        function onAfterAnimating() {
            setUpLater.asked = true;
            Qt.callLater(setUpLater.run);
        }
    }
    // A window that draws no frames (not shown): a moment later.
    Timer {
        id: setUpSoon
        interval: 1000
        onTriggered: setUpLater.run()
    }
    // The place lies in the window, not in the sheet: it goes with the sheet.
    Component.onDestruction: {
        if (waiting.place)
            waiting.place.destroy();
    }

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    // Slid out, a kept content goes to wait in the window before the sheet
    // takes its items out of it.
    exit: Transition {
        SequentialAnimation {
            NumberAnimation { property: "slide"; to: 1; duration: 180; easing.type: Easing.InCubic }
            ScriptAction { script: waiting.begin(false) }
        }
    }

    // Closed in any other way (Esc, a click outside, close()): no answer.
    onAboutToHide: {
        setUpLater.drop();
        internal.awaitingFrame = false;
        internal.settled = false;
        answer.dismiss();
    }
    onClosed: {
        internal.live = false;
        // Closed at once, without sliding out.
        if (!sheet.visible)
            waiting.begin(false);
    }
}
