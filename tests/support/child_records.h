#pragma once

// Small builders of child records for the tests of pickers and lists.

#include "data/models/child.h"

#include <QStringList>

namespace kestrin::test {

// A child with a name and, when given, the name of its class.
inline Child child(const QString &id, const QString &first, const QString &last, const QString &className = {}) {
    Child c;
    c.id = id;
    c.firstName = first;
    c.lastName = last;
    if (!className.isEmpty())
        c.className = className;
    return c;
}

// The ids of records, in their order.
template <typename Records>
QStringList idsOf(const Records &records) {
    QStringList ids;
    for (const auto &r : records)
        ids << r.id;
    return ids;
}

} // namespace kestrin::test
