#pragma once

// The order of people's names (children, families, staff, parents) as a
// reader of the app's language expects it: by the language's collation, so
// that a letter with an accent sorts beside its plain letter (Élise among the
// E's, not after Z), and letter case makes no difference.

#include <QString>

#include <memory>

namespace kestrin {

class NameOrder {
public:
    // `language`: "en" or "af" (any other: the common order of all languages).
    explicit NameOrder(const QString &language);
    // Below, equal to or above zero as `a` sorts before, with or after `b`.
    int compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }

    struct Collation; // the language's collator (name_order.cpp)

private:
    std::shared_ptr<const Collation> m_collation;
};

// The language whose order compareNames follows; the app sets it with its
// language ("en" until then).
void setNameOrderLanguage(const QString &language);
QString nameOrderLanguage();
// `a` against `b` in the order of the app's language (NameOrder::compare).
int compareNames(const QString &a, const QString &b);
inline bool nameLess(const QString &a, const QString &b) { return compareNames(a, b) < 0; }

} // namespace kestrin
