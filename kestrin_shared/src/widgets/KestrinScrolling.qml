import QtQuick
import Kestrin.Shared

// The desktop scrolling of a long list for any flickable: the keys Home,
// End, Page Up and Page Down (unless a text field takes them) and a fixed
// distance for every notch of the mouse wheel, a fast burst of them
// included; a paged list says `hasMore` and loads its next page on
// `nearEnd()`, and sent to its end follows the pages to its last line.
// KestrinListView has it built in; a page of tiles puts it beside its
// flickable, whose scroll bar it is told:
//
//   Flickable { id: flick; ScrollBar.vertical: ScrollBar {} … }
//   KestrinScrolling { flickable: flick; scrollBar: flick.ScrollBar.vertical }
Item {
    id: root

    property Item flickable: null
    property Item scrollBar: null
    // Further pages follow the rows loaded.
    property bool hasMore: false
    // Whether the scrolling keys move this flickable.
    property bool keysEnabled: true
    readonly property alias followingEnd: scroller.followingEnd
    readonly property alias controller: scroller

    // The end is near: the next page, when there is one.
    signal nearEnd()

    width: 0
    height: 0

    KestrinScrollController {
        id: scroller
        flickable: root.flickable
        scrollBar: root.scrollBar
        hasMore: root.hasMore
        onNearEnd: root.nearEnd()
    }

    readonly property bool keysOn: root.keysEnabled && root.flickable !== null && root.flickable.visible
    Shortcut {
        sequences: ["Home", "Ctrl+Home"]
        enabled: root.keysOn
        onActivated: scroller.scrollByKey(Qt.Key_Home)
    }
    Shortcut {
        sequences: ["End", "Ctrl+End"]
        enabled: root.keysOn
        onActivated: scroller.scrollByKey(Qt.Key_End)
    }
    Shortcut {
        sequence: "PgUp"
        enabled: root.keysOn
        onActivated: scroller.scrollByKey(Qt.Key_PageUp)
    }
    Shortcut {
        sequence: "PgDown"
        enabled: root.keysOn
        onActivated: scroller.scrollByKey(Qt.Key_PageDown)
    }
}
