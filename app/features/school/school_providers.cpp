#include "features/school/school_modules.h"

#include "core/sync/reconnect_refresh.h"
#include "features/auth/auth_providers.h"

#include <QCoroTimer>
#include <QDate>

#include <chrono>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// The school of the user's first membership, once the current user is known;
// none without a user or a role. The user is watched, so a new load of the
// user builds the caller again.
QCoro::Task<std::optional<QString>> userSchool(Ref ref) {
    // A new load of the user rebuilds its watchers from inside its own build,
    // where it cannot be read yet: watch it from the next turn of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!ref.mounted())
        co_return std::nullopt;
    ref.watch(currentUserProvider);
    const MaybeUser user = co_await ref.future(currentUserProvider);
    if (!user)
        co_return std::nullopt;
    co_return user->schoolId();
}

QCoro::Task<SchoolModules> loadModules(Ref ref) {
    auto schoolTask = userSchool(ref);
    const std::optional<QString> school = co_await schoolTask;
    // A newer build (the user loaded again) reads the backend instead.
    if (!school || !ref.mounted())
        co_return SchoolModules::defaults();
    SupabaseClient *client = ref.read(supabaseClientProvider);
    // The builder outlives the request it sends.
    auto query = client->from(QStringLiteral("schools"));
    query.select(QStringLiteral("settings")).eq(QStringLiteral("id"), *school).maybeSingle();
    const Json row = co_await query.execute();
    if (!row.is_object())
        co_return SchoolModules::defaults();
    const auto settings = row.find("settings");
    co_return SchoolModules::fromSettings(settings == row.end() ? Json() : *settings);
}

QCoro::Task<QSet<QString>> loadHolidays(Ref ref) {
    auto schoolTask = userSchool(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school || !ref.mounted())
        co_return QSet<QString>();
    const QString year = QString::number(QDate::currentDate().year());
    SupabaseClient *client = ref.read(supabaseClientProvider);
    auto query = client->from(QStringLiteral("calendar_events"));
    query.select(QStringLiteral("start_date, end_date"))
        .eq(QStringLiteral("school_id"), *school)
        .eq(QStringLiteral("event_type"), QStringLiteral("holiday"))
        .gte(QStringLiteral("end_date"), year + QStringLiteral("-01-01"))
        .lte(QStringLiteral("start_date"), year + QStringLiteral("-12-31"));
    const Json rows = co_await query.execute();
    co_return holidayDaysOf(rows);
}

} // namespace

const FutureProvider<SchoolModules> schoolModulesProvider(
    "schoolModulesProvider",
    [](Ref ref) -> QCoro::Task<SchoolModules> {
        try {
            auto task = loadModules(ref);
            co_return co_await task;
        } catch (...) {
            co_return SchoolModules::defaults();
        }
    },
    /*autoDispose=*/true);
static const RefreshOnReconnect schoolModulesOnReconnect(schoolModulesProvider);

const FutureProvider<QSet<QString>> schoolHolidaysProvider(
    "schoolHolidaysProvider",
    [](Ref ref) -> QCoro::Task<QSet<QString>> {
        try {
            auto task = loadHolidays(ref);
            co_return co_await task;
        } catch (...) {
            co_return QSet<QString>();
        }
    },
    /*autoDispose=*/true);
static const RefreshOnReconnect schoolHolidaysOnReconnect(schoolHolidaysProvider);

} // namespace kestrin
