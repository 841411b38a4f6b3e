#pragma once

// The school calendar: events (cached per school), the birthdays of a
// class's children and of the school's staff (not cached), and event writes.

#include "data/models/calendar_event.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "data/repositories/repository_support.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace kestrin {

class CalendarEventsRepository {
public:
    CalendarEventsRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache);

    // Events overlapping from..to (yyyy-MM-dd); offline every cached event of the school.
    QCoro::Task<QList<CalendarEvent>> fetchEventsForSchool(QString from, QString schoolId, QString to);
    // Yearly events; offline the cached events of the school that are yearly.
    QCoro::Task<QList<CalendarEvent>> fetchYearlyEvents(QString schoolId);
    // Active children with a birth date, youngest first; offline none.
    QCoro::Task<QList<ChildBirthday>> fetchBirthdaysForClass(QString classId);
    // One entry per active staff role whose profile has a birth date; offline none.
    QCoro::Task<QList<StaffBirthday>> fetchStaffBirthdays(QString schoolId);

    // The same reads, telling whether the backend's rows were answered or,
    // the backend being slow or out of reach, the cache's (for the birthdays:
    // none).
    QCoro::Task<repo::Fetched<QList<CalendarEvent>>> readEventsForSchool(QString from, QString schoolId, QString to);
    QCoro::Task<repo::Fetched<QList<CalendarEvent>>> readYearlyEvents(QString schoolId);
    QCoro::Task<repo::Fetched<QList<ChildBirthday>>> readBirthdaysForClass(QString classId);
    QCoro::Task<repo::Fetched<QList<StaffBirthday>>> readStaffBirthdays(QString schoolId);

    QCoro::Task<CalendarEvent> createEvent(CalendarEvent event);
    QCoro::Task<CalendarEvent> updateEvent(CalendarEvent event);
    QCoro::Task<void> deleteEvent(QString id);

private:
    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
};

extern const Provider<std::shared_ptr<CalendarEventsRepository>> calendarEventsRepositoryProvider;

} // namespace kestrin
