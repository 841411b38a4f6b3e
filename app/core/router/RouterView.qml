import QtQuick
import QtQuick.Controls
import Kestrin.App

// Shows a router page stack: keeps the pages the stack kept and builds the rest.
StackView {
    id: view

    property PageStack pageStack

    function sync(kept) {
        if (!pageStack)
            return
        const items = []
        for (let i = kept; i < pageStack.count; ++i) {
            const p = pageStack.page(i)
            items.push(p.component, p.properties)
        }
        if (kept === 0) {
            if (items.length === 0)
                clear()
            else if (depth > 0)
                replace(null, items)
            else
                push(items, StackView.Immediate)
            return
        }
        if (depth > kept)
            pop(get(kept - 1), items.length > 0 ? StackView.Immediate : StackView.PopTransition)
        if (items.length > 0)
            push(items)
    }

    Connections {
        target: view.pageStack
        function onChanged(kept) { view.sync(kept) }
    }
    onPageStackChanged: { clear(); sync(0) }
    Component.onCompleted: sync(0)
}
