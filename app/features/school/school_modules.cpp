#include "school_modules.h"

#include "core/backend/supabase_client.h"

#include <stdexcept>

namespace kestrin {

using Json = nlohmann::ordered_json;

const SchoolModules &SchoolModules::defaults() {
    static const SchoolModules value;
    return value;
}

static bool readFlag(const Json &modules, const char *key, bool fallback) {
    const auto it = modules.find(key);
    if (it == modules.end())
        return fallback;
    if (!it->is_boolean())
        throw std::invalid_argument(std::string("modules.") + key + " is not a boolean");
    return it->get<bool>();
}

SchoolModules SchoolModules::fromSettings(const std::optional<Json> &settings) {
    const bool present = settings && !settings->is_null();
    if (present && !settings->is_object())
        throw std::invalid_argument("settings is not an object");
    Json modules = Json::object();
    if (present) {
        const auto it = settings->find("modules");
        if (it != settings->end() && !it->is_null()) {
            if (!it->is_object())
                throw std::invalid_argument("modules is not an object");
            modules = *it;
        }
    }
    SchoolModules out;
    out.billing = readFlag(modules, "billing", false);
    out.messages = readFlag(modules, "messages", false);
    out.supplyRequests = readFlag(modules, "supply_requests", false);
    out.photos = readFlag(modules, "photos", true);
    if (present) {
        const auto days = settings->find("operating_days");
        if (days != settings->end() && !days->is_null()) {
            if (!days->is_array())
                throw std::invalid_argument("operating_days is not an array");
            out.operatingDays.clear();
            for (const Json &d : *days) {
                if (!d.is_number_integer())
                    throw std::invalid_argument("operating_days holds a value that is not an integer");
                out.operatingDays.insert(d.get<int>());
            }
        }
    }
    return out;
}

QString holidayDayKey(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QSet<QString> holidayDays(const QDate &start, const QDate &end) {
    QSet<QString> out;
    if (!start.isValid() || !end.isValid())
        return out;
    // Calendar days, not 24-hour steps: a span across a change of clocks keeps its last day.
    for (QDate d = start; d <= end; d = d.addDays(1))
        out.insert(holidayDayKey(d));
    return out;
}

bool isSchoolDay(const QDate &date, const SchoolModules &modules, const QSet<QString> &holidays) {
    return modules.isOperatingDay(date) && !holidays.contains(holidayDayKey(date));
}

// The day of an ISO 8601 date or date-time text.
static QDate dayOf(const Json &value) {
    if (!value.is_string())
        throw std::invalid_argument("a holiday date is not a text");
    const QString text = QString::fromStdString(value.get<std::string>());
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        throw std::invalid_argument("a holiday date is not an ISO 8601 date");
    return d;
}

static QCoro::Task<SchoolModules> loadModules(Ref ref) {
    ref.watch(currentUserProvider); // loads again whenever the user is read again
    try {
        const MaybeUser user = co_await ref.future(currentUserProvider);
        // A newer build took over when the user settled: it reads instead.
        if (!ref.mounted() || !user || !user->schoolId())
            co_return SchoolModules::defaults();
        SupabaseClient *client = ref.read(supabaseClientProvider);
        const Json row = co_await client->from(QStringLiteral("schools"))
                             .select(QStringLiteral("settings"))
                             .eq(QStringLiteral("id"), *user->schoolId())
                             .maybeSingle()
                             .execute();
        if (!row.is_object())
            co_return SchoolModules::defaults();
        const auto it = row.find("settings");
        co_return SchoolModules::fromSettings(it == row.end() ? std::nullopt : std::optional<Json>(*it));
    } catch (...) {
        co_return SchoolModules::defaults();
    }
}

static QCoro::Task<QSet<QString>> loadHolidays(Ref ref) {
    ref.watch(currentUserProvider);
    try {
        const MaybeUser user = co_await ref.future(currentUserProvider);
        if (!ref.mounted() || !user || !user->schoolId())
            co_return QSet<QString>{};
        const int year = QDate::currentDate().year();
        SupabaseClient *client = ref.read(supabaseClientProvider);
        const Json rows = co_await client->from(QStringLiteral("calendar_events"))
                              .select(QStringLiteral("start_date, end_date"))
                              .eq(QStringLiteral("school_id"), *user->schoolId())
                              .eq(QStringLiteral("event_type"), QStringLiteral("holiday"))
                              .gte(QStringLiteral("end_date"), QStringLiteral("%1-01-01").arg(year))
                              .lte(QStringLiteral("start_date"), QStringLiteral("%1-12-31").arg(year))
                              .execute();
        QSet<QString> out;
        for (const Json &row : rows)
            out.unite(holidayDays(dayOf(row.at("start_date")), dayOf(row.at("end_date"))));
        co_return out;
    } catch (...) {
        co_return QSet<QString>{};
    }
}

const FutureProvider<SchoolModules> schoolModulesProvider("schoolModulesProvider", &loadModules, true);
const FutureProvider<QSet<QString>> schoolHolidaysProvider("schoolHolidaysProvider", &loadHolidays, true);

} // namespace kestrin
