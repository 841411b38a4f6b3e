/*
 * Turns a school's decoded settings and its holiday rows into two plain values, a set of switches
 * with operating weekdays and a set of day keys, which isSchoolDay combines to answer for one
 * date. Holiday keys are written and looked up through holidayDayKey alone, so a change of its
 * format reaches both sides together. In the settings an absent or null value takes a default,
 * while one of the wrong JSON type throws and no partly read result gets out.
 */
#include "features/school/school_modules.h"

#include "data/models/row_reader.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void typeError(const std::string &what) { throw SchoolSettingsTypeError("school settings: " + what); }

// The value under `key`, or nullptr when it is absent or null.
const Json *present(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool flag(const Json &modules, const char *key, bool fallback) {
    const Json *v = present(modules, key);
    if (!v)
        return fallback;
    // Nothing is converted: a 1 or a "true" in place of a boolean throws instead of counting as
    // on.
    if (!v->is_boolean())
        typeError(std::string("modules.") + key + " is not a boolean");
    return v->get<bool>();
}

QDate dayOf(const QString &text) {
    // With an offset the text keeps it, so the day is the one written.
    const QDateTime moment = row::parseDateTime(text, true);
    if (!moment.isValid())
        throw std::invalid_argument("not an ISO 8601 date: " + text.toStdString());
    return moment.date();
}

} // namespace

SchoolModules SchoolModules::fromSettings(const Json &settings) {
    SchoolModules m;
    if (settings.is_null())
        return m;
    if (!settings.is_object())
        typeError("not an object");

    // Takes the place of an absent `modules`, so that the four reads below still run on an object
    // and each gives its own fallback.
    static const Json kNoModules = Json::object();
    const Json *modules = present(settings, "modules");
    if (modules && !modules->is_object())
        typeError("modules is not an object");
    const Json &switches = modules ? *modules : kNoModules;
    m.billing = flag(switches, "billing", false);
    m.messages = flag(switches, "messages", false);
    m.supplyRequests = flag(switches, "supply_requests", false);
    m.photos = flag(switches, "photos", true);

    if (const Json *days = present(settings, "operating_days")) {
        if (!days->is_array())
            typeError("operating_days is not an array");
        // A present list replaces the Monday-to-Friday default instead of adding to it: [6] leaves
        // Saturday alone and [] leaves no operating day. Duplicates collapse in the set, and a
        // number outside 1 to 7 is kept but matches no weekday.
        m.operatingDays.clear();
        for (const Json &day : *days) {
            if (!day.is_number_integer())
                typeError("operating_days holds a value that is not an integer");
            m.operatingDays.insert(day.get<int>());
        }
    }
    return m;
}

const SchoolModules &SchoolModules::defaults() {
    static const SchoolModules kDefaults;
    return kDefaults;
}

QString holidayDayKey(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool isSchoolDay(const QDate &date, const SchoolModules &modules, const QSet<QString> &holidays) {
    return modules.isOperatingDay(date) && !holidays.contains(holidayDayKey(date));
}

void addHolidayDays(QSet<QString> &keys, const QString &startDate, const QString &endDate) {
    // Both texts are parsed before the first insert, so a bad one leaves `keys` as it was. From
    // 2025-02-27 to 2025-03-01 three keys are added; an end before the start adds none.
    const QDate end = dayOf(endDate);
    for (QDate day = dayOf(startDate); day <= end; day = day.addDays(1))
        keys.insert(holidayDayKey(day));
}

QSet<QString> holidayDaysOf(const Json &rows) {
    if (!rows.is_array())
        throw std::invalid_argument("holiday rows are not an array");
    QSet<QString> keys;
    for (const Json &r : rows)
        addHolidayDays(keys, row::requireText(r, "start_date"), row::requireText(r, "end_date"));
    return keys;
}

} // namespace kestrin
