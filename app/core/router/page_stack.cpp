/*
 * Changes the page list and tells the view, through changed, how many bottom pages survived. The
 * list is altered first and the signal sent last, so a listener that reads count or page sees the
 * new stack. pop and replaceTop leave a stack of one page alone.
 */
#include "page_stack.h"

namespace kestrin {

QVariantMap PageStack::page(int index) const {
    if (index < 0 || index >= m_entries.size())
        return {};
    const PageEntry &e = m_entries.at(index);
    return {{QStringLiteral("key"), e.key},
            {QStringLiteral("module"), e.page.module},
            {QStringLiteral("type"), e.page.type},
            {QStringLiteral("properties"), e.page.properties}};
}

void PageStack::setEntries(QList<PageEntry> entries) {
    int kept = 0;
    // Stops at the first difference: old [a, b, c] and new [a, x, c] keep 1, so c is rebuilt
    // although its identity matches.
    while (kept < m_entries.size() && kept < entries.size() && m_entries.at(kept).identity == entries.at(kept).identity)
        ++kept;
    // Kept pages stay the very same objects, so their keys must not change.
    for (int i = 0; i < kept; ++i) {
        entries[i].key = m_entries.at(i).key;
        entries[i].page = m_entries.at(i).page;
    }
    // An identical stack emits nothing, though the entries' newer state is still stored.
    const bool same = kept == m_entries.size() && kept == entries.size();
    m_entries = std::move(entries);
    if (!same)
        emit changed(kept);
}

void PageStack::push(PageEntry entry) {
    m_entries.append(std::move(entry));
    emit changed(static_cast<int>(m_entries.size()) - 1);
}

bool PageStack::replaceTop(QList<PageEntry> entries) {
    if (m_entries.size() <= 1)
        return false;
    m_entries.removeLast();
    const int kept = static_cast<int>(m_entries.size());
    m_entries.append(std::move(entries));
    emit changed(kept);
    return true;
}

bool PageStack::pop() {
    if (m_entries.size() <= 1)
        return false;
    m_entries.removeLast();
    emit changed(static_cast<int>(m_entries.size()));
    return true;
}

} // namespace kestrin

#include "moc_page_stack.cpp"
