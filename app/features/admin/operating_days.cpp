/*
 * Works out a school's operating days and stores them. The settings row is written whole, so keys
 * other than operating_days survive only as far as the caller passes in the current settings.
 */
#include "operating_days.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "features/auth/auth_providers.h"
#include "features/school/school_modules.h"

#include <algorithm>

namespace kestrin {

using Json = nlohmann::ordered_json;

Json settingsWithOperatingDays(const Json &settings, const QSet<int> &days) {
    Json out = settings.is_object() ? settings : Json::object();
    // QSet has no fixed order, so the days are sorted before writing: {5, 1, 3} is stored as [1,
    // 3, 5].
    QList<int> sorted(days.begin(), days.end());
    std::sort(sorted.begin(), sorted.end());
    Json list = Json::array();
    for (int d : sorted)
        list.push_back(d);
    out["operating_days"] = std::move(list);
    return out;
}

QSet<int> toggledOperatingDay(QSet<int> days, int weekday) {
    if (weekday < 1 || weekday > 7)
        return days;
    // remove() tells whether the day was there: {1, 2} toggled with 2 gives {1}, with 3 gives {1,
    // 2, 3}.
    if (!days.remove(weekday))
        days.insert(weekday);
    return days;
}

QCoro::Task<void> saveOperatingDays(ProviderContainer *container, QString schoolId, Json settings, QSet<int> days) {
    SupabaseClient *client = container->read(supabaseClientProvider);
    Json row = Json::object();
    row["settings"] = settingsWithOperatingDays(settings, days);
    auto query = client->from(QStringLiteral("schools"));
    query.update(row).eq(QStringLiteral("id"), schoolId).select(QStringLiteral("id"));
    auto write = repo::writeAtLeastOne(query);
    co_await write;
    // Reached only when the write did not throw.
    container->invalidate(schoolModulesProvider);
}

} // namespace kestrin
