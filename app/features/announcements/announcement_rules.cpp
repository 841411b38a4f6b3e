/*
 * Pure functions that decide what the announcement screens show and allow, from values passed in
 * and without any state of their own. The role checks all rest on mayDeleteAnnouncements, so a
 * change there also moves the school-wide right, the switch, the class picker and the audience.
 * The photo texts build on each other in the same way.
 */
#include "announcement_rules.h"

#include "support/date_format.h"
#include "support/time_ago.h"

#include <QCoreApplication>
#include <QSet>

namespace kestrin {

AnnouncementSplit splitAnnouncements(const QList<Announcement> &announcements, const QStringList &clearedIds) {
    // The set is only for lookup; order comes from the announcements. A list [a, b, c] with
    // cleared ids [c, x, a] gives active [b] and past [a, c], and the unknown x has no effect.
    const QSet<QString> cleared(clearedIds.begin(), clearedIds.end());
    AnnouncementSplit split;
    for (const Announcement &a : announcements)
        (cleared.contains(a.id) ? split.past : split.active) << a;
    return split;
}

QString pastHeaderText(int count) {
    return QCoreApplication::translate("AnnouncementsScreen", "Past (%1)").arg(count);
}

bool mayDeleteAnnouncements(const std::optional<KestrinRole> &role) {
    // An empty optional equals neither role, so a missing role answers false.
    return role == KestrinRole::SuperAdmin || role == KestrinRole::Admin;
}

bool mayWriteSchoolWide(const std::optional<KestrinRole> &role) { return mayDeleteAnnouncements(role); }

QString announcementAge(const QDateTime &createdAt, const QDateTime &now) { return timeAgo(createdAt, now, 7); }

QString morePhotosText(int photoCount) {
    // Four photos give no text, five give "+1".
    if (photoCount <= 4)
        return {};
    return QStringLiteral("+") + QString::number(photoCount - 4);
}

// Zero URLs before loading has finished does not count as empty, as more may still arrive.
bool photoStripEmpty(bool loaded, int urlCount) { return loaded && urlCount == 0; }

QString previewMoreText(int photoCount, bool loaded, int urlCount) {
    // The number follows the photos, not the URLs found: six photos with five URLs still show
    // "+2".
    return photoStripEmpty(loaded, urlCount) ? QString() : morePhotosText(photoCount);
}

QString audienceText(const Announcement &announcement) {
    return announcement.classId ? QCoreApplication::translate("AnnouncementsScreen", "Class notice")
                                : QCoreApplication::translate("AnnouncementsScreen", "School-wide");
}

QString announcementStatusText(const Announcement &announcement) {
    return announcement.sentAt ? QCoreApplication::translate("AnnouncementsScreen", "Sent")
                               : QCoreApplication::translate("AnnouncementsScreen", "Scheduled");
}

QString announcementDetailTime(const Announcement &announcement) {
    return formatUs(announcement.sentAt.value_or(announcement.createdAt), QStringLiteral("d MMMM yyyy · HH:mm"));
}

std::optional<QString> createClassFor(const std::optional<KestrinRole> &role, const std::optional<QString> &roleClass) {
    if (mayWriteSchoolWide(role))
        return std::nullopt;
    // May be empty too, so an empty result means "not locked" and not necessarily "may write
    // school-wide".
    return roleClass;
}

bool startsSchoolWide(const std::optional<KestrinRole> &role, bool classLocked) {
    return !classLocked && mayWriteSchoolWide(role);
}

bool showsSchoolWideSwitch(const std::optional<KestrinRole> &role, bool classLocked) {
    return !classLocked && mayWriteSchoolWide(role);
}

bool showsClassPicker(const std::optional<KestrinRole> &role, bool classLocked, bool schoolWide) {
    // The school-wide flag counts only together with the right to use it; without that right the
    // picker stays visible.
    return !classLocked && !(schoolWide && mayWriteSchoolWide(role));
}

Audience resolveAudience(const std::optional<KestrinRole> &role, const std::optional<QString> &lockedClass,
                         bool schoolWide, const std::optional<QString> &selectedClass, ClassListState classes) {
    // A locked class wins over the switch, the selection and the state of the class list.
    if (lockedClass)
        return {true, lockedClass, false};
    const bool wholeSchool = mayWriteSchoolWide(role);
    if (schoolWide && wholeSchool)
        return {true, std::nullopt, false};
    // Once the list is ready, a writer with the switch off must pick a class, administrators
    // included.
    if (classes == ClassListState::Ready) {
        if (selectedClass)
            return {true, selectedClass, false};
        return {false, std::nullopt, true};
    }
    // No class can be chosen yet (or at all): the whole school for those who
    // may write to it, nothing for anybody else.
    if (wholeSchool)
        return {true, std::nullopt, false};
    return {false, std::nullopt, true};
}

QString requiredError(const QString &text) {
    return text.trimmed().isEmpty() ? QCoreApplication::translate("CreateAnnouncementScreen", "Required") : QString();
}

} // namespace kestrin
