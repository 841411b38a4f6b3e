#pragma once

// The order of people's names (children, families, staff, parents) as a
// reader of the app's language expects it: by the language's collation, so
// that a letter with an accent sorts beside its plain letter (Élise among the
// E's, not after Z), and letter case makes no difference.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kestrin {

class NameOrder {
public:
    // `language`: "en" or "af" (any other: the common order of all languages).
    explicit NameOrder(const QString &language);
    // Below, equal to or above zero as `a` sorts before, with or after `b`.
    int compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }
    // The name's key in this order: two keys compared byte by byte (as
    // QByteArray's < does) order as compare() orders their names.
    QByteArray sortKey(const QString &name) const;

    struct Collation; // the language's collator (name_order.cpp)

private:
    std::shared_ptr<const Collation> m_collation;
};

// The language whose order compareNames follows; the app sets it with its
// language ("en" until then). Its collation is made on a worker meanwhile.
void setNameOrderLanguage(const QString &language);
QString nameOrderLanguage();
// `a` against `b` in the order of the app's language (NameOrder::compare).
int compareNames(const QString &a, const QString &b);
inline bool nameLess(const QString &a, const QString &b) { return compareNames(a, b) < 0; }

// Sorts `items` by the name `nameOf(item)` gives each, in the order
// compareNames follows; items of equal names keep their order. Each name is
// collated once (its key), so a school's thousand children sort in a
// thousand collations rather than one or two for each of ten thousand pairs.
template <typename List, typename NameOf>
void sortByName(List &items, NameOf nameOf) {
    const NameOrder order(nameOrderLanguage());
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.emplace_back(order.sortKey(nameOf(items.at(i))), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    List sorted;
    sorted.reserve(items.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

} // namespace kestrin
