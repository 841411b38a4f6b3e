#pragma once

// The decisions of the announcements screen: which notices are active and
// which are past on this device, who may delete and who may write to the
// whole school, the class a new notice starts with, and the texts of a tile.

#include "data/models/announcement.h"
#include "data/models/app_user.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

struct AnnouncementSplit {
    QList<Announcement> active; // not cleared here, in the list's order
    QList<Announcement> past;   // cleared here, in the list's order
};
AnnouncementSplit splitAnnouncements(const QList<Announcement> &announcements, const QStringList &clearedIds);

// "Past (3)": the cleared announcements present in the list.
QString pastHeaderText(int count);

// Deleting an announcement and writing one to the whole school: super_admin
// and admin; nobody without a role.
bool mayDeleteAnnouncements(const std::optional<KestrinRole> &role);
bool mayWriteSchoolWide(const std::optional<KestrinRole> &role);

// The age of a notice on its tile: "5m ago", "3h ago", "6d ago", then its
// day as "d MMM" (US English).
QString announcementAge(const QDateTime &createdAt, const QDateTime &now);
// The box after the first four thumbnails: "+2" for six photos; none up to four.
QString morePhotosText(int photoCount);
// A photo preview or strip that has loaded without a single URL shows
// nothing at all: no thumbnails and no "+N" box.
bool photoStripEmpty(bool loaded, int urlCount);
// The "+N" box of a tile's preview as it shows: morePhotosText, unless the
// preview is empty.
QString previewMoreText(int photoCount, bool loaded, int urlCount);
// "School-wide" or "Class notice".
QString audienceText(const Announcement &announcement);
// "Sent" once it has a sent time, else "Scheduled".
QString announcementStatusText(const Announcement &announcement);
// The detail sheet's time: the sent time, else the creation time, as
// "d MMMM yyyy · HH:mm" (US English).
QString announcementDetailTime(const Announcement &announcement);

// --- The new announcement ---------------------------------------------------

// The class a new announcement starts locked to: none for those who may
// write to the whole school, else the first role's class (none without one:
// the writer then chooses a class).
std::optional<QString> createClassFor(const std::optional<KestrinRole> &role, const std::optional<QString> &roleClass);

enum class ClassListState { Loading, Failed, Ready };

// "School-wide" starts on for those who may write to the whole school, when
// the form is not locked to a class; nobody else sees the switch.
bool startsSchoolWide(const std::optional<KestrinRole> &role, bool classLocked);
bool showsSchoolWideSwitch(const std::optional<KestrinRole> &role, bool classLocked);
// The class picker shows when the notice goes to a class of the writer's choice.
bool showsClassPicker(const std::optional<KestrinRole> &role, bool classLocked, bool schoolWide);

// Who the announcement goes to: `classId` (none: the whole school), or not
// sendable with "Required" under the class (`classMissing`).
struct Audience {
    bool sendable = true;
    std::optional<QString> classId;
    bool classMissing = false;
    bool operator==(const Audience &) const = default;
};
Audience resolveAudience(const std::optional<KestrinRole> &role, const std::optional<QString> &lockedClass,
                         bool schoolWide, const std::optional<QString> &selectedClass, ClassListState classes);

// "Required" for a title or message of blanks only, else empty.
QString requiredError(const QString &text);

} // namespace kestrin
