/*
 * Reads the audit rows of the signed-in user's school and turns them into the tile list and the
 * detail sheet's two lists. attached() follows the user and hands the school id to rekey(), which
 * subscribes to auditLogProvider for that school. The provider runs loadAuditLog, pairing a
 * backend read that refreshes the cache with a read of the cached rows. Each answer lands in
 * m_rows, and openEntry() later searches those same rows, so it finds nothing before a list has
 * arrived.
 */
#include "audit_log_view_model.h"

#include "core/backend/backend_client_provider.h"
#include "data/repositories/repository_support.h"
#include "features/auth/auth_providers.h"
#include "features/auth/signed_in_user.h"
#include "state/async_value.h"
#include "viewmodel/read_again.h"

#include <QLoggingCategory>

namespace kestrin {

using Json = nlohmann::ordered_json;
using namespace auditlog;

namespace {

Q_LOGGING_CATEGORY(lcAuditLog, "kestrin.auditlog")

const QString kSelect = QStringLiteral("id, table_name, action, user_email, created_at, new_data, old_data");

// One kind per school, so replacing the cached list of one school leaves another's alone.
QString kindOf(const QString &schoolId) { return QStringLiteral("audit_") + schoolId; }

// The parameters are taken by value so that the coroutine frame owns them across both suspensions;
// a reference into the calling lambda's captures could dangle.
QCoro::Task<QList<Json>> readOnline(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache, QString kind) {
    auto call = query.execute();
    const Json answer = co_await call;
    std::vector<Json> rows = repo::rowsOf(answer);
    // Copied before rows is moved into the cache write below; this copy is what the caller gets.
    QList<Json> out(rows.begin(), rows.end());
    // The kind holds exactly the last list read, replaced in one step.
    auto keep = repo::replaceThrough(cache, kind, std::move(rows), std::nullopt, lcAuditLog);
    // Awaited, so the list is returned only once the cache write has finished.
    co_await keep;
    co_return out;
}

// An empty cache still gives an optional holding an empty list, not nullopt.
QCoro::Task<std::optional<QList<Json>>> readCached(std::shared_ptr<EntityCacheService> cache, QString kind) {
    auto list = cache->list(kind);
    const std::vector<Json> rows = co_await list;
    co_return std::optional<QList<Json>>(offlineOrder(QList<Json>(rows.begin(), rows.end())));
}

QCoro::Task<QList<Json>> loadAuditLog(Ref ref, QString schoolId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // The school id comes from the provider's key, so it is checked against the user here; without
    // membership neither the backend nor the cache is read.
    if (!isMemberOf(user, schoolId))
        co_return QList<Json>{};
    std::shared_ptr<EntityCacheService> cache = ref.watch(entityCacheServiceProvider);
    SupabaseClient *client = ref.read(supabaseClientProvider);
    auto query = client->from(QStringLiteral("audit_log"));
    query.select(kSelect).eq(QStringLiteral("school_id"), schoolId).order(QStringLiteral("created_at"), false).limit(200);
    const QString kind = kindOf(schoolId);
    std::function<QCoro::Task<QList<Json>>()> online = [query, cache, kind]() { return readOnline(query, cache, kind); };
    std::function<QCoro::Task<std::optional<QList<Json>>>()> offline = [cache, kind]() { return readCached(cache, kind); };
    auto read = repo::readThrough<QList<Json>>({lcAuditLog, QStringLiteral("[AuditLog] offline → cache: ")},
                                               std::move(online), std::move(offline));
    const auto fetched = co_await read;
    // Carries the source of the rows to the listener in rekey(), which copies it into m_fromCache.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

} // namespace

const Family<FutureProvider<QList<Json>>, QString> auditLogProvider =
    futureFamily<QList<Json>, QString>("auditLogProvider", &loadAuditLog);

void AuditLogViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        // Two levels of absence: a null held means no answer about the user yet, while a held but
        // empty user means nobody is signed in.
        const MaybeUser *held = state.valueOrNull();
        const AppUser *user = held && *held ? &**held : nullptr;
        // An error counts only while no user is held; with one held, the code goes on to rekey()
        // and the list stays.
        if (!held && state.hasError()) {
            m_error = state.errorText();
            m_loading = false;
            emit listChanged();
            return;
        }
        if (!held) {
            m_loading = true;
            emit listChanged();
            return;
        }
        rekey(user && user->schoolId() ? *user->schoolId() : QString());
    });
}

void AuditLogViewModel::rekey(const QString &schoolId) {
    // A user update that leaves the school unchanged must not clear the rows and subscribe again.
    // An empty school has no active subscription, so it passes through and resets the state each
    // time.
    if (m_listSub.isActive() && schoolId == m_schoolId)
        return;
    m_schoolId = schoolId;
    m_rows.clear();
    m_listSub.close();
    m_error.clear();
    m_fromCache = false;
    if (schoolId.isEmpty()) {
        m_loading = false;
        m_entries.setRecords({});
        emit listChanged();
        return;
    }
    m_loading = true;
    m_listSub = container()->listen(
        auditLogProvider(schoolId),
        [this](const AsyncValue<QList<Json>> *, const AsyncValue<QList<Json>> &next) {
            // A state without a value, such as a first load or a failure, leaves m_rows as it was.
            if (const QList<Json> *rows = next.valueOrNull()) {
                m_rows = *rows;
                m_fromCache = next.isFromCache();
            }
            // Loading and error show only while there is no value, so a repeated read keeps the
            // rows on screen even when it fails.
            m_loading = next.isLoading() && !next.hasValue();
            m_error = next.hasError() && !next.hasValue() ? next.errorText() : QString();
            QList<AuditTileRow> tiles;
            QSet<QString> seen;
            for (const Json &row : m_rows) {
                const AuditTile t = auditTile(auditEntry(row));
                if (t.id.isEmpty() || seen.contains(t.id))
                    continue; // a row without a usable id cannot be told apart
                seen.insert(t.id);
                tiles << AuditTileRow{t.id, t.actionText, t.colour, t.icon, t.tableLabel, t.summary, t.actor, t.time};
            }
            m_entries.setRecords(tiles);
            emit listChanged();
        },
        true);
    // The list is kept for the run: opened again, it shows the rows held and
    // reads what was changed since.
    readAgainIfHeld(*container(), auditLogProvider(schoolId));
}

QString AuditLogViewModel::detailSection() const {
    switch (m_detail.section) {
    case DetailSection::Changes: return QStringLiteral("changes");
    case DetailSection::NoDifferences: return QStringLiteral("noDifferences");
    case DetailSection::Data: return QStringLiteral("data");
    case DetailSection::Nothing: break;
    }
    return QStringLiteral("nothing");
}

void AuditLogViewModel::openEntry(const QString &id) {
    for (const Json &row : m_rows) {
        const AuditEntry entry = auditEntry(row);
        // An unknown id falls out of the loop without a signal and leaves the previous detail in
        // place. With duplicate ids the first row wins, the same one the tile list kept.
        if (entry.id != id)
            continue;
        m_tile = auditTile(entry);
        m_detail = auditDetail(entry);
        QList<AuditChangeRow> changes;
        for (qsizetype i = 0; i < m_detail.changes.size(); ++i) {
            const FieldChange &c = m_detail.changes[i];
            // The position serves as the row key, which keeps keys distinct within the list
            // whatever the field names are.
            changes << AuditChangeRow{QString::number(i), c.field, c.oldValue, c.newValue};
        }
        QList<AuditFieldRow> fields;
        for (qsizetype i = 0; i < m_detail.fields.size(); ++i)
            fields << AuditFieldRow{QString::number(i), m_detail.fields[i].label, m_detail.fields[i].value};
        m_changes.setRecords(changes);
        m_fields.setRecords(fields);
        // The tile, the detail and both models are filled before either signal, and detailChanged
        // goes first, so a handler of detailRequested meets the new values.
        emit detailChanged();
        emit detailRequested();
        return;
    }
}

} // namespace kestrin

#include "moc_audit_log_view_model.cpp"
