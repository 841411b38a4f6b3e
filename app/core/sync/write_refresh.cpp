/*
 * Keeps one process-wide list of marks, each tying a provider or family to table names, and uses
 * it to invalidate whatever reads a written table. The constructors only append to the list; a
 * later write looks up its table and walks the matches in mark order.
 */
#include "write_refresh.h"

#include "core/logging.h"

#include <mutex>

namespace kestrin {

namespace {

// Exactly one of the two pointers is set. Only the address is kept, so the marked object must
// outlive every lookup.
struct WriteMark {
    const ProviderBase *provider = nullptr;
    const FamilyBase *family = nullptr;
    QStringList tables;
    QString name() const { return QString::fromStdString(provider ? provider->name() : family->name()); }
};

// Marks are made while the libraries load, before anything else runs.
struct WriteRegistry {
    std::mutex mutex;
    QList<WriteMark> marks;
};

// Built on first call, so a mark made during static initialisation in another source file finds a
// ready list.
WriteRegistry &writeRegistry() {
    static WriteRegistry r;
    return r;
}

void addWriteMark(WriteMark mark, std::initializer_list<const char *> tables) {
    for (const char *t : tables)
        mark.tables << QString::fromLatin1(t);
    WriteRegistry &r = writeRegistry();
    std::lock_guard lock(r.mutex);
    r.marks.append(std::move(mark));
}

// Returns copies, so the mutex is already released when the caller invalidates providers.
QList<WriteMark> writeMarksFor(const QString &table) {
    WriteRegistry &r = writeRegistry();
    std::lock_guard lock(r.mutex);
    QList<WriteMark> found;
    for (const WriteMark &m : r.marks)
        if (m.tables.contains(table))
            found << m;
    return found;
}

} // namespace

RefreshAfterWrite::RefreshAfterWrite(const ProviderBase &provider, std::initializer_list<const char *> tables) {
    addWriteMark({&provider, nullptr, {}}, tables);
}

RefreshAfterWrite::RefreshAfterWrite(const FamilyBase &family, std::initializer_list<const char *> tables) {
    addWriteMark({nullptr, &family, {}}, tables);
}

QStringList refreshedAfterWriteTo(const QString &table) {
    QStringList names;
    for (const WriteMark &m : writeMarksFor(table))
        names << m.name();
    return names;
}

int refreshAfterWrite(ProviderContainer &container, const QString &table) {
    int invalidated = 0;
    for (const WriteMark &mark : writeMarksFor(table)) {
        // Caught per mark, so one failure does not keep the remaining marks from being
        // invalidated.
        try {
            if (mark.provider)
                container.invalidate(*mark.provider);
            else
                container.invalidate(*mark.family);
            ++invalidated;
        } catch (...) {
            qCWarning(lcSync).noquote() << "[Sync] reload after a write to" << table << "failed for" << mark.name()
                                        << "→" << errorMessage(std::current_exception());
        }
    }
    return invalidated;
}

} // namespace kestrin
