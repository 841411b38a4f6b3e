#include "name_order.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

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
    const UCollationResult result =
        m_collation->collator->compare(reinterpret_cast<const char16_t *>(a.utf16()), int32_t(a.size()),
                                       reinterpret_cast<const char16_t *>(b.utf16()), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return QString::compare(a.toLower(), b.toLower());
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

QByteArray NameOrder::sortKey(const QString &name) const {
    if (m_collation->collator) {
        const auto *text = reinterpret_cast<const char16_t *>(name.utf16());
        QByteArray key(64, Qt::Uninitialized);
        QMutexLocker lock(&m_collation->mutex);
        int32_t length = m_collation->collator->getSortKey(text, int32_t(name.size()),
                                                           reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
        if (length > key.size()) {
            key.resize(length);
            length = m_collation->collator->getSortKey(text, int32_t(name.size()),
                                                       reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
        }
        if (length > 0 && length <= key.size()) {
            key.resize(length);
            return key;
        }
    }
    // Without the collator: the lower-case name's UTF-16 code units, high
    // byte first, which order byte by byte as compare() orders them.
    const QString lower = name.toLower();
    QByteArray key;
    key.reserve(lower.size() * 2);
    for (const QChar c : lower) {
        key.append(char(c.unicode() >> 8));
        key.append(char(c.unicode() & 0xFF));
    }
    return key;
}

void setNameOrderLanguage(const QString &language) {
    {
        QMutexLocker lock(&languageMutex());
        currentLanguage() = language;
    }
    // Loading a language's collation reads the collation tables (a few
    // milliseconds, the first time in the run): done on a worker now, the
    // first screen that sorts names finds it made rather than loading it in
    // the frame it opens in. (The application waits for the pool's work as
    // it ends.)
    if (QCoreApplication::instance())
        QThreadPool::globalInstance()->start([language] { collationFor(language); });
}

QString nameOrderLanguage() {
    QMutexLocker lock(&languageMutex());
    return currentLanguage();
}

int compareNames(const QString &a, const QString &b) { return NameOrder(nameOrderLanguage()).compare(a, b); }

} // namespace kestrin
