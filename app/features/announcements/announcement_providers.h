#pragma once

#include "data/models/announcement.h"
#include "data/models/incident.h"
#include "data/repositories/incidents_repository.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace kestrin {

// The announcements of the signed-in user's first school, newest first, with
// the ones made here put in front.
class AnnouncementsNotifier : public AsyncNotifier<QList<Announcement>> {
public:
    QCoro::Task<QList<Announcement>> build() override;

    // Publishes an announcement for the user's first school (nothing without
    // a user or a role). Failures of the backend reach the caller.
    QCoro::Task<void> create(QString title, QString body, std::optional<QString> classId, bool isUrgent,
                             std::optional<QStringList> photoIds);
    // Deletes it on the backend, then drops it from the list held.
    QCoro::Task<void> remove(QString id);
};

// What a report of an incident holds; the school and the reporter are the
// signed-in user's.
struct IncidentReport {
    QString actionTaken;
    std::optional<QString> bodyLocation;
    QString childId;
    std::optional<QString> classId;
    QString description;
    bool firstAidGiven = false;
    QDateTime occurredAt; // local time
    QString severity;
    std::optional<QString> witnessedBy;
    QList<NewIncidentChild> involved; // the other children involved
};

// The incidents of the signed-in user's first school, newest first, with the
// ones reported here put in front.
class IncidentsNotifier : public AsyncNotifier<QList<Incident>> {
public:
    QCoro::Task<QList<Incident>> build() override;

    // Records the incident (offline-first) and answers it; none without a
    // user or a role.
    QCoro::Task<std::optional<Incident>> create(IncidentReport report);
};

// The announcements cleared on this device, in the order they were cleared.
// Kept in the device preferences under kClearedAnnouncementsKey for every
// user of the device.
class StaffClearedNotifier : public Notifier<QStringList> {
public:
    QStringList build() override;

    // Each sets the state at once, then saves the whole list; a store that
    // cannot save it throws PreferencesWriteError (the state keeps the change).
    QCoro::Task<void> clear(QString announcementId);
    QCoro::Task<void> unclear(QString announcementId);

private:
    QCoro::Task<void> save(QStringList ids);
};

class PreferencesWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char kClearedAnnouncementsKey[] = "kestrin_staff_cleared_announcements";

// The cleared set after a change: `ids` without duplicates, in first-seen
// order, with `id` added at the end (clear) or taken out (unclear).
QStringList clearedIdsAfter(const QStringList &ids, const QString &id, bool cleared);

extern const AsyncNotifierProvider<AnnouncementsNotifier> announcementsNotifierProvider;
extern const AsyncNotifierProvider<IncidentsNotifier> incidentsNotifierProvider;
extern const NotifierProvider<StaffClearedNotifier> staffClearedAnnouncementIdsProvider;

} // namespace kestrin
