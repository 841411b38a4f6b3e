import QtQuick
import QtQuick.Controls
import Kestrin.Shared

// A long list as a desktop user expects it: a scroll bar that can be
// dragged, the keys Home, End, Page Up and Page Down (unless a text field
// takes them), and a fixed distance for every notch of the mouse wheel, a
// fast burst of them included. A paged list says `hasMore` and loads its
// next page on `nearEnd()`; sent to its end (End, its scroll bar dragged to
// the bottom) it follows the pages as they load until its last line.
//
//   KestrinListView {
//       objectName: "invoiceList"
//       model: vm.invoices
//       hasMore: vm.hasMore
//       onNearEnd: vm.loadMore()
//       delegate: …
//   }
//
// A list laid out across (the chips of a filter row) scrolls across with the
// wheel and keeps the keys for the list that scrolls the page.
//
// The rows a list opens with, and the first rows of a list that was empty,
// are made a few each frame from the top of the view down (`filling` while
// some of the view is still to come), not all in the one frame they came in;
// `fillsInSteps: false` makes them at once.
ListView {
    id: list

    // Further pages follow the rows loaded.
    property bool hasMore: false
    // Whether the scrolling keys move this list.
    property bool keysEnabled: orientation === ListView.Vertical
    readonly property bool followingEnd: scrolling.followingEnd
    readonly property KestrinScrollController scroller: scrolling.controller
    // The lane the scroll bar takes at the list's right edge while it shows
    // (0 while every row fits): rows as wide as the list leave it free, so
    // that the bar lies beside their cards, not over them.
    readonly property real scrollBarLane: orientation === ListView.Vertical && ScrollBar.vertical
                                          && ScrollBar.vertical.visible
                                          ? ScrollBar.vertical.width + KestrinTheme.spacing.xs : 0

    // Rows coming all at once are made a few each frame.
    property bool fillsInSteps: orientation === ListView.Vertical
    readonly property bool filling: filler.filling

    // The end is near: the next page, when there is one.
    signal nearEnd()

    clip: true
    // No row is current: a current row is made wherever it lies, and the
    // view's (invisible) highlight glides towards it, far off a long list,
    // drawing frames all the while.
    currentIndex: -1

    ScrollBar.vertical: ScrollBar {
        objectName: "listScrollBar"
        visible: list.orientation === ListView.Vertical && list.contentHeight > list.height
        policy: ScrollBar.AlwaysOn
        // A thumb that can be taken hold of, however long the list.
        minimumSize: Math.min(1, KestrinTheme.icon.size * 2 / Math.max(1, list.height))
    }

    readonly property KestrinListFill filler: KestrinListFill {
        view: list
        enabled: list.fillsInSteps
    }

    // Beside the rows, not among them.
    readonly property KestrinScrolling scrolling: KestrinScrolling {
        parent: list
        flickable: list
        scrollBar: list.ScrollBar.vertical
        hasMore: list.hasMore
        keysEnabled: list.keysEnabled
        onNearEnd: list.nearEnd()
    }
}
