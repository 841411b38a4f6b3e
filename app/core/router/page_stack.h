#pragma once

#include "route.h"
#include "router_state.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace kestrin {

class Router;

// One shown page of a stack.
struct PageEntry {
    int key = 0;              // unique for the router's life
    QString identity;         // equal identities are the same page
    Page page;
    RouterState state;        // the location the page stands for
    bool isShell = false;
    bool isPlain = false;     // pushed as a plain page, not through a route
};

// A navigator's stack of pages, bottom first. The view that shows it keeps the
// first `kept` pages of the previous stack at every change and rebuilds the rest.
class PageStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router")
    Q_MOC_INCLUDE("router.h")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(kestrin::Router *router READ router CONSTANT)

public:
    explicit PageStack(Router *router, QObject *parent = nullptr) : QObject(parent), m_router(router) {}

    // The router whose pages these are.
    Router *router() const { return m_router; }

    int count() const { return static_cast<int>(m_entries.size()); }
    const QList<PageEntry> &entries() const { return m_entries; }
    const PageEntry *top() const { return m_entries.isEmpty() ? nullptr : &m_entries.last(); }

    // {key, module, type, properties} of the page at `index`.
    Q_INVOKABLE QVariantMap page(int index) const;

    // Replaces the stack; pages whose identities match the old stack's from the
    // bottom up are kept as they are.
    void setEntries(QList<PageEntry> entries);
    void push(PageEntry entry);
    bool pop();
    // Puts `entries` in place of the topmost page (false, and nothing changes,
    // when the stack holds fewer than two pages).
    bool replaceTop(QList<PageEntry> entries);

signals:
    // The first `kept` pages are unchanged; the rest were replaced.
    void changed(int kept);

private:
    Router *m_router;
    QList<PageEntry> m_entries;
};

} // namespace kestrin
