#include "name_order.h"

#include <QMutex>
#include <QMutexLocker>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>

namespace kestrin {

struct NameOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
    mutable QMutex mutex; // an ICU collator is not to be used by two threads at once
};

namespace {

icu::UnicodeString unicodeOf(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// One collation per language for the run.
std::shared_ptr<const NameOrder::Collation> collationFor(const QString &language) {
    static QMutex mutex;
    static std::map<QString, std::shared_ptr<NameOrder::Collation>> made;
    QMutexLocker lock(&mutex);
    auto &slot = made[language];
    if (!slot) {
        slot = std::make_shared<NameOrder::Collation>();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(language == QLatin1String("af") ? "af" : language == QLatin1String("en") ? "en" : "");
        slot->collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status))
            slot->collator.reset();
        else
            // Letters and their accents count, letter case does not.
            slot->collator->setStrength(icu::Collator::SECONDARY);
    }
    return slot;
}

QString &currentLanguage() {
    static QString language = QStringLiteral("en");
    return language;
}

QMutex &languageMutex() {
    static QMutex mutex;
    return mutex;
}

} // namespace

NameOrder::NameOrder(const QString &language) : m_collation(collationFor(language)) {}

int NameOrder::compare(const QString &a, const QString &b) const {
    if (!m_collation->collator)
        return QString::compare(a.toLower(), b.toLower());
    QMutexLocker lock(&m_collation->mutex);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collation->collator->compare(unicodeOf(a), unicodeOf(b), status);
    if (U_FAILURE(status))
        return QString::compare(a.toLower(), b.toLower());
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void setNameOrderLanguage(const QString &language) {
    QMutexLocker lock(&languageMutex());
    currentLanguage() = language;
}

QString nameOrderLanguage() {
    QMutexLocker lock(&languageMutex());
    return currentLanguage();
}

int compareNames(const QString &a, const QString &b) { return NameOrder(nameOrderLanguage()).compare(a, b); }

} // namespace kestrin
