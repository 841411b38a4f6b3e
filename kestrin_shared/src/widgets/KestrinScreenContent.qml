import QtQuick

// What a large screen shows under its bar, made in the background: the
// document at `document` (the screen's "<Name>Content.qml", given as
// Qt.resolvedUrl) is compiled on the engine's loader thread and its items
// made between frames, with `viewModel` (the screen's) as its required `vm`.
// An action asked of it before it is made runs once it is (`whenMade`).
//
//     KestrinScreenContent {
//         id: content
//         document: Qt.resolvedUrl("CalendarContent.qml")
//         viewModel: vm
//     }
//     function openNewEvent() { content.whenMade(page => page.openNewEvent()) }
Loader {
    id: content

    property url document
    property QtObject viewModel

    function whenMade(action) {
        if (content.item)
            action(content.item);
        else
            internal.pending = action;
    }

    anchors.fill: parent
    asynchronous: true
    // Shown once made: items part way made stand with their defaults (a
    // notice visible, its text not yet bound) until the bindings come.
    visible: status === Loader.Ready
    Component.onCompleted: if (content.document.toString() !== "") setSource(content.document, { "vm": content.viewModel })
    onLoaded: {
        const action = internal.pending;
        internal.pending = null;
        if (action)
            action(content.item);
    }

    QtObject {
        id: internal
        // The last action asked for before the content was made.
        property var pending: null
    }
}
