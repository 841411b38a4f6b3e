/*
 * Reads and writes a school's calendar events, and reads the birthdays of a class's children and
 * of a school's staff. Each read pairs a backend query with an offline answer: events fall back on
 * the entity cache, birthdays on an empty list. The read methods report where the answer came
 * from, and the fetch methods wrap them and pass on only the value. Writes go straight to the
 * backend and have no offline branch.
 */
#include "data/repositories/calendar_events_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"

#include <QHash>

namespace kestrin {

namespace {
const QString kCalendarEventsKind = QStringLiteral("calendar_events");
const QString kCalendarEventsTable = QStringLiteral("calendar_events");
} // namespace

// The client is kept as a reference and must outlive the repository; the cache is shared, so the
// repository keeps it alive.
CalendarEventsRepository::CalendarEventsRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

namespace {

QCoro::Task<QList<CalendarEvent>> readEvents(PostgrestBuilder query) {
    auto call = query.execute();
    const Json answer = co_await call;
    co_return repo::buildAll<CalendarEvent>(repo::rowsOf(answer));
}

// Filters by hand, since the cache is asked by kind and school only. The answer is always a list,
// never nullopt: a school with nothing cached gives an empty one. Nothing here sorts, so the order
// is the cache's, not that of start_date.
QCoro::Task<std::optional<QList<CalendarEvent>>> cachedYearlyEvents(std::shared_ptr<EntityCacheService> cache,
                                                                     QString schoolId) {
    auto list = cache->list(kCalendarEventsKind, repo::schoolScope(schoolId));
    const std::vector<Json> cached = co_await list;
    QList<CalendarEvent> yearly;
    for (const CalendarEvent &e : repo::buildAll<CalendarEvent>(cached))
        if (e.isYearly)
            yearly << e;
    co_return yearly;
}

QCoro::Task<QList<ChildBirthday>> readBirthdays(PostgrestBuilder query) {
    auto call = query.execute();
    const Json answer = co_await call;
    co_return repo::buildAll<ChildBirthday>(repo::rowsOf(answer));
}

// The staff of a school with a birth date: their active roles (parents
// excluded) joined with the profiles that carry one.
QCoro::Task<QList<StaffBirthday>> readStaffBirthdaysOnline(SupabaseClient *client, QString schoolId) {
    auto rolesQuery = client->from(QStringLiteral("user_roles"));
    rolesQuery.select(QStringLiteral("user_id, role, class_id"))
        .eq("school_id", schoolId)
        .eq("is_active", true)
        .neq("role", "parent");
    const Json rolesAnswer = co_await rolesQuery.execute();
    const std::vector<Json> roles = repo::rowsOf(rolesAnswer);
    if (roles.empty())
        co_return QList<StaffBirthday>{};
    // A user with two roles is listed twice here, which does not change what the `in` filter
    // matches.
    QList<FilterValue> userIds;
    for (const Json &r : roles)
        userIds << FilterValue(row::requireText(r, "user_id"));
    // Profiles without a birth date are left out by the query, so they are missing from `byId` and
    // the join below drops their roles.
    auto profilesQuery = client->from(QStringLiteral("user_profiles"));
    profilesQuery.select(QStringLiteral("id, full_name, date_of_birth")).inFilter("id", userIds).notIsNull("date_of_birth");
    const Json profilesAnswer = co_await profilesQuery.execute();
    const std::vector<Json> profiles = repo::rowsOf(profilesAnswer);
    QHash<QString, Json> byId;
    for (const Json &p : profiles)
        byId.insert(row::requireText(p, "id"), p);
    QList<StaffBirthday> out;
    // Walks the roles, not the profiles, so there is one entry per role and the order is that of
    // the roles. With roles A, A, B and a birth date for A only, the result is two entries for A
    // and none for B.
    for (const Json &r : roles) {
        auto it = byId.constFind(row::requireText(r, "user_id"));
        if (it == byId.constEnd())
            continue;
        // Puts columns of both tables into the one flat row that fromMap reads; a column missing
        // from its source becomes null.
        Json joined = Json::object();
        joined["user_id"] = r.value("user_id", Json());
        joined["role"] = r.value("role", Json());
        joined["class_id"] = r.value("class_id", Json());
        joined["full_name"] = it->value("full_name", Json());
        joined["date_of_birth"] = it->value("date_of_birth", Json());
        out << StaffBirthday::fromMap(joined);
    }
    co_return out;
}

} // namespace

// The parameters run from, schoolId, to, all of them QString, so the compiler will not notice
// swapped arguments.
QCoro::Task<QList<CalendarEvent>> CalendarEventsRepository::fetchEventsForSchool(QString from, QString schoolId,
                                                                                QString to) {
    return repo::valueOf(readEventsForSchool(std::move(from), std::move(schoolId), std::move(to)));
}

QCoro::Task<QList<CalendarEvent>> CalendarEventsRepository::fetchYearlyEvents(QString schoolId) {
    return repo::valueOf(readYearlyEvents(std::move(schoolId)));
}

QCoro::Task<QList<ChildBirthday>> CalendarEventsRepository::fetchBirthdaysForClass(QString classId) {
    return repo::valueOf(readBirthdaysForClass(std::move(classId)));
}

QCoro::Task<QList<StaffBirthday>> CalendarEventsRepository::fetchStaffBirthdays(QString schoolId) {
    return repo::valueOf(readStaffBirthdays(std::move(schoolId)));
}

QCoro::Task<repo::Fetched<QList<CalendarEvent>>>
CalendarEventsRepository::readEventsForSchool(QString from, QString schoolId, QString to) {
    auto query = m_client.from(kCalendarEventsTable);
    // Picks events that overlap the window, not only those inside it. For March 1 to March 31, an
    // event from February 27 to March 2 matches: it starts by March 31 and ends on or after March
    // 1.
    query.select().eq("school_id", schoolId).lte("start_date", to).gte("end_date", from).order("start_date");
    auto read = repo::readListThrough<CalendarEvent>(
        std::move(query), m_cache, {kCalendarEventsKind, repo::schoolScope(schoolId), std::nullopt},
        {lcCalendar, QStringLiteral("[Calendar] fetchEventsForSchool offline → cache: ")});
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<CalendarEvent>>> CalendarEventsRepository::readYearlyEvents(QString schoolId) {
    auto query = m_client.from(kCalendarEventsTable);
    query.select().eq("school_id", schoolId).eq("is_yearly", true).order("start_date");
    // The lambda is a plain function that passes copies to a coroutine. Were it a coroutine
    // itself, it would reach its captures through the closure, which could be gone after a
    // suspension.
    std::function<QCoro::Task<QList<CalendarEvent>>()> online = [query]() { return readEvents(query); };
    // Uses the same kind and school scope as readEventsForSchool, because neither lambda here
    // stores anything in the cache.
    std::function<QCoro::Task<std::optional<QList<CalendarEvent>>>()> offline = [cache = m_cache, schoolId]() {
        return cachedYearlyEvents(cache, schoolId);
    };
    // Yearly events, like birthdays, are marks over the month's own events:
    // missing offline they leave the month shown, not an error in its place.
    repo::Fallback fallback{lcCalendar, QStringLiteral("[Calendar] fetchYearlyEvents offline → cache: ")};
    fallback.emptyStands = true;
    auto read = repo::readThrough<QList<CalendarEvent>>(std::move(fallback), std::move(online), std::move(offline));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<ChildBirthday>>> CalendarEventsRepository::readBirthdaysForClass(QString classId) {
    auto query = m_client.from(QStringLiteral("children"));
    // Sorts by the full birth date, year first, so the order is not that of the calendar: November
    // 2018 and January 2019 are neighbours, though their birthdays lie ten months apart within a
    // year.
    query.select(QStringLiteral("id, first_name, photo_url, class_id, date_of_birth"))
        .eq("class_id", classId)
        .eq("is_active", true)
        .notIsNull("date_of_birth")
        .order("date_of_birth");
    std::function<QCoro::Task<QList<ChildBirthday>>()> online = [query]() { return readBirthdays(query); };
    repo::Fallback fallback{lcCalendar, QStringLiteral("[Calendar] fetchBirthdaysForClass offline: ")};
    fallback.emptyStands = true; // marks over the month, as yearly events
    auto read = repo::readThrough<QList<ChildBirthday>>(std::move(fallback), std::move(online),
                                                        repo::answerOffline(QList<ChildBirthday>{}));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<StaffBirthday>>> CalendarEventsRepository::readStaffBirthdays(QString schoolId) {
    // Without a school there is nothing to ask for: answers a default result before any request is
    // made.
    if (schoolId.isEmpty())
        co_return repo::Fetched<QList<StaffBirthday>>{};
    // Captures the client's address instead of `this`, so the running read depends on the client
    // alone and not on the repository.
    std::function<QCoro::Task<QList<StaffBirthday>>()> online = [client = &m_client, schoolId]() {
        return readStaffBirthdaysOnline(client, schoolId);
    };
    repo::Fallback fallback{lcCalendar, QStringLiteral("[Calendar] fetchStaffBirthdays offline: ")};
    fallback.emptyStands = true; // marks over the month, as yearly events
    auto read = repo::readThrough<QList<StaffBirthday>>(std::move(fallback), std::move(online),
                                                        repo::answerOffline(QList<StaffBirthday>{}));
    co_return co_await read;
}

QCoro::Task<CalendarEvent> CalendarEventsRepository::createEvent(CalendarEvent event) {
    auto query = m_client.from(kCalendarEventsTable);
    // single() makes the answer one object, not a list, so it goes to fromMap directly. The caller
    // gets the row as stored, not the event it passed in.
    query.insert(event.toInsertMap()).select().single();
    const Json row = co_await query.execute();
    co_return CalendarEvent::fromMap(row);
}

QCoro::Task<CalendarEvent> CalendarEventsRepository::updateEvent(CalendarEvent event) {
    auto query = m_client.from(kCalendarEventsTable);
    // The id picks the row. When none matches, single() turns the empty result into an error, so
    // an update of a deleted event does not pass as done.
    query.update(event.toInsertMap()).eq("id", event.id).select().single();
    const Json row = co_await query.execute();
    co_return CalendarEvent::fromMap(row);
}

QCoro::Task<void> CalendarEventsRepository::deleteEvent(QString id) {
    auto query = m_client.from(kCalendarEventsTable);
    // A delete that matches no row is no error to the backend. Selecting the id returns the
    // removed rows, which lets writeAtLeastOne tell whether there were any.
    query.remove().eq("id", id).select("id");
    co_await repo::writeAtLeastOne(query);
}

const Provider<std::shared_ptr<CalendarEventsRepository>> calendarEventsRepositoryProvider(
    "calendarEventsRepositoryProvider", [](Ref ref) {
        return std::make_shared<CalendarEventsRepository>(*ref.watch(supabaseClientProvider),
                                                          ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
