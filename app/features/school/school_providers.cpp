/*
 * Loads the modules and this year's holidays of the school the user first belongs to. Each
 * provider runs a coroutine that waits for userSchool, sends one query and hands the answer to the
 * parsers of school_modules. Loaders and parsers may throw, because the provider bodies turn a
 * std::exception into the default modules or an empty set.
 */
#include "features/school/school_modules.h"
#include "core/sync/reconnect_refresh.h"

#include "features/auth/signed_in_user.h"

#include <QDate>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// The school of the user's first membership, once the current user is known;
// none without a user or a role.
QCoro::Task<std::optional<QString>> userSchool(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    co_return firstSchoolOf(user);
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
    // Without an object there is no settings column to look up, so the defaults are given.
    if (!row.is_object())
        co_return SchoolModules::defaults();
    const auto settings = row.find("settings");
    // A row without the column and a row with a null in it both reach fromSettings as a null
    // value.
    co_return SchoolModules::fromSettings(settings == row.end() ? Json() : *settings);
}

QCoro::Task<QSet<QString>> loadHolidays(Ref ref) {
    auto schoolTask = userSchool(ref);
    const std::optional<QString> school = co_await schoolTask;
    // The ref is checked after the wait, since it can be dropped while the user loads, and before
    // it is used to read the client.
    if (!school || !ref.mounted())
        co_return QSet<QString>();
    // Taken once for each load, so keys held over New Year stay those of the old year until the
    // next load.
    const QString year = QString::number(QDate::currentDate().year());
    SupabaseClient *client = ref.read(supabaseClientProvider);
    auto query = client->from(QStringLiteral("calendar_events"));
    // An event overlaps the year when it ends on or after 1 January and starts on or before 31
    // December. In 2025 one from 2024-12-20 to 2025-01-05 passes, and its December days become
    // keys too.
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
            // The wait must stand inside the try: an exception of the loader comes out at the
            // co_await.
            auto task = loadModules(ref);
            co_return co_await task;
        } catch (const std::exception &) {
            co_return SchoolModules::defaults();
        }
    },
    /*autoDispose=*/true);
// Must stay below the provider it is given, because objects of one source file are initialized in
// the order they are defined.
static const RefreshOnReconnect schoolModulesOnReconnect(schoolModulesProvider);

const FutureProvider<QSet<QString>> schoolHolidaysProvider(
    "schoolHolidaysProvider",
    [](Ref ref) -> QCoro::Task<QSet<QString>> {
        try {
            auto task = loadHolidays(ref);
            co_return co_await task;
        } catch (const std::exception &) {
            co_return QSet<QString>();
        }
    },
    /*autoDispose=*/true);
static const RefreshOnReconnect schoolHolidaysOnReconnect(schoolHolidaysProvider);

} // namespace kestrin
