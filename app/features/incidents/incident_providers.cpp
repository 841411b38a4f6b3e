#include "incident_providers.h"

#include "core/db/app_database.h"
#include "core/sync/reconnect_refresh.h"
#include "features/auth/auth_providers.h"

#include <QDebug>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

QString textOf(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QCoro::Task<QList<Json>> readOnline(SupabaseClient *client, std::shared_ptr<EntityCacheService> cache,
                                    IncidentRowsQuery q) {
    auto incidents = client->from(QStringLiteral("incidents"));
    incidents.select(q.select).eq(q.column, q.value).order(QStringLiteral("occurred_at"));
    if (q.limit)
        incidents.limit(*q.limit);
    const Json rows = co_await incidents.execute();

    QStringList reporters;
    if (rows.is_array())
        for (const Json &row : rows) {
            const QString id = textOf(row, "reported_by");
            if (!id.isEmpty() && !reporters.contains(id))
                reporters << id;
        }
    QHash<QString, QString> names;
    if (!reporters.isEmpty()) {
        auto profiles = client->from(QStringLiteral("user_profiles"));
        profiles.select(QStringLiteral("id, full_name")).inFilter(QStringLiteral("id"), reporters);
        const Json found = co_await profiles.execute();
        if (found.is_array())
            for (const Json &p : found) {
                const auto name = p.find("full_name");
                const bool named = name != p.end() && name->is_string();
                names.insert(textOf(p, "id"), named ? QString::fromStdString(name->get<std::string>())
                                                    : QStringLiteral("Unknown"));
            }
    }

    QList<Json> out;
    std::vector<Json> toCache;
    if (rows.is_array())
        for (const Json &row : rows) {
            Json copy = row;
            copy["reporter_name"] = names.value(textOf(row, "reported_by"), QStringLiteral("Unknown")).toStdString();
            out << copy;
            toCache.push_back(std::move(copy));
        }
    auto clearTask = cache->clear(q.cacheKind);
    co_await clearTask;
    auto putTask = cache->putMany(q.cacheKind, std::move(toCache), &EntityCacheService::idOfRow);
    co_await putTask;
    co_return out;
}

QCoro::Task<QList<Json>> readCached(std::shared_ptr<EntityCacheService> cache, QString kind) {
    auto listTask = cache->list(kind);
    const std::vector<Json> cached = co_await listTask;
    QList<Json> out(cached.begin(), cached.end());
    std::stable_sort(out.begin(), out.end(), [](const Json &a, const Json &b) {
        return textOf(a, "occurred_at") > textOf(b, "occurred_at");
    });
    co_return out;
}

} // namespace

QCoro::Task<QList<Json>> readIncidentRows(SupabaseClient *client, std::shared_ptr<EntityCacheService> cache,
                                          IncidentRowsQuery query) {
    std::exception_ptr failure;
    try {
        auto online = readOnline(client, cache, query);
        co_return co_await online;
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << query.offlineLine + describe(failure);
    auto cached = readCached(cache, query.cacheKind);
    co_return co_await cached;
}

const Family<FutureProvider<QList<Json>>, QString> childIncidentsListProvider = futureFamily<QList<Json>, QString>(
    "childIncidentsListProvider",
    [](Ref ref, QString childId) -> QCoro::Task<QList<Json>> {
        IncidentRowsQuery q;
        q.select = QStringLiteral("id, severity, occurred_at, description, action_taken, body_location, "
                                  "first_aid_given, parent_notified_at, witnessed_by, reported_by");
        q.column = QStringLiteral("child_id");
        q.value = childId;
        q.cacheKind = QStringLiteral("child_incidents_") + childId;
        q.offlineLine = QStringLiteral("[ChildIncidents] offline → cache: ");
        auto task = readIncidentRows(ref.read(supabaseClientProvider), ref.watch(entityCacheServiceProvider), q);
        co_return co_await task;
    },
    /*autoDispose=*/true);
static const RefreshOnReconnect childIncidentsListOnReconnect(childIncidentsListProvider);

} // namespace kestrin
