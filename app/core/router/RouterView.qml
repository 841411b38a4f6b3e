import QtQuick
import QtQuick.Controls
import Kestrin.App

// Shows a router page stack: keeps the pages the stack kept and builds the rest.
// Each page is a QML type named by its module and type; one that cannot be
// made shows the router's error page with the reason.
StackView {
    id: view

    property PageStack pageStack
    // The router whose pages these are (the pages reach it as StackView.view.router).
    readonly property Router router: pageStack ? pageStack.router : null

    function pageItem(p) {
        const component = ScreenComponents.component(p.module, p.type)
        if (component && component.status === Component.Ready)
            return [component, p.properties]
        const reason = component ? component.errorString()
                                 : qsTr("%1 %2 names no QML type").arg(p.module).arg(p.type)
        return [ScreenComponents.component("Kestrin.App", "RouterErrorPage"), { "error": reason }]
    }

    // Pages from this one on wait for their documents to compile (-1: none).
    property int _waitingFrom: -1
    // Whether pages are waiting for their documents: the view shows what it
    // showed until they are made.
    readonly property bool building: _waitingFrom >= 0

    function sync(kept) {
        if (!pageStack)
            return
        if (_waitingFrom >= 0) {
            // Built, with whatever else changed, once the documents are ready.
            _waitingFrom = Math.min(_waitingFrom, kept)
            return
        }
        for (let i = kept; i < pageStack.count; ++i) {
            const p = pageStack.page(i)
            let component = ScreenComponents.component(p.module, p.type)
            // A page that cannot be made shows the error page: that one's document then.
            if (!component || component.status === Component.Error)
                component = ScreenComponents.component("Kestrin.App", "RouterErrorPage")
            if (component && component.status === Component.Loading) {
                _waitingFrom = kept
                const ready = function() {
                    if (component.status === Component.Loading)
                        return
                    component.statusChanged.disconnect(ready)
                    const from = view._waitingFrom
                    view._waitingFrom = -1
                    if (from >= 0)
                        view.sync(from)
                }
                component.statusChanged.connect(ready)
                return
            }
        }
        const items = []
        for (let i = kept; i < pageStack.count; ++i) {
            const made = pageItem(pageStack.page(i))
            items.push(made[0], made[1])
        }
        if (kept === 0) {
            const hadPages = depth > 0
            if (items.length === 0)
                clear()
            else if (depth > 0)
                replace(null, items)
            else
                push(items, StackView.Immediate)
            if (hadPages)
                pagesClosed()
            return
        }
        const closing = depth > kept
        if (closing)
            pop(get(kept - 1), items.length > 0 ? StackView.Immediate : StackView.PopTransition)
        if (items.length > 0)
            push(items)
        if (closing)
            pagesClosed()
    }

    // Pages were closed: once the view is at rest, the heap they freed is
    // given back (never while a page slides), and once the window is at rest,
    // the scene graph's resources that only gone frames needed.
    property bool _heapToRelease: false
    function pagesClosed() {
        _heapToRelease = true
        releaseWhenAtRest()
    }
    function releaseWhenAtRest() {
        if (_heapToRelease && !busy) {
            _heapToRelease = false
            HeapRelease.pagesClosed(view.Window.window)
        }
    }
    onBusyChanged: releaseWhenAtRest()

    // The pages are built once the view is complete: a stack handed over
    // while it is being created (a binding, or a property it is created with)
    // must not be built a second time by the completion, which would slide a
    // copy of the first page over itself.
    property bool _complete: false

    Connections {
        target: view.pageStack
        enabled: view._complete
        function onChanged(kept) { view.sync(kept) }
    }
    onPageStackChanged: if (_complete) { clear(); _waitingFrom = -1; sync(0) }
    Component.onCompleted: { _complete = true; sync(0) }
}
