/*
 * Turns a class's children, the day's logs and the shown date into the texts, icons, colours,
 * counters and rows that the daily log view model hands to the screen. Nothing is kept between
 * calls, and today or the current moment comes in as an argument. A tile starts at tileStatus,
 * whose result picks the label, icon and colour, while its subtitle is worked out from the log
 * separately. Wording depends on the installed translators and, for dates, on the locale passed
 * in.
 */
#include "daily_log_decisions.h"
#include "support/name_order.h"

#include "features/school/school_modules.h"

#include <QCoreApplication>

#include <algorithm>

namespace kestrin::dailylog {

namespace {
// The literal arrives as a parameter, so callers wrap it in QT_TRANSLATE_NOOP for lupdate to find
// it; the context there must match this one or the source text is shown.
QString tileText(const char *text) { return QCoreApplication::translate("DailyLogChildTile", text); }
QString sheetText(const char *text) { return QCoreApplication::translate("DailyLogViewOnlySheet", text); }

// Meal statuses and moods on the summary are English in both languages.
QString mealText(MealStatus status) {
    switch (status) {
    case MealStatus::ateWell: return QStringLiteral("Ate well");
    case MealStatus::ateSome: return QStringLiteral("Ate some");
    case MealStatus::ateNone: return QStringLiteral("Ate none");
    }
    // Reached only by a value outside the enumerators; having no default lets the compiler warn
    // when a new status lacks a case.
    return {};
}
QString englishMood(ArrivalMood mood) {
    switch (mood) {
    case ArrivalMood::happy: return QStringLiteral("Happy");
    case ArrivalMood::tired: return QStringLiteral("Tired");
    case ArrivalMood::upset: return QStringLiteral("Upset");
    case ArrivalMood::unwell: return QStringLiteral("Unwell");
    }
    return {};
}
} // namespace

TileStatus tileStatus(const std::optional<DailyLog> &log) {
    if (!log)
        return TileStatus::NotStarted;
    if (!log->isPresent)
        return TileStatus::Absent;
    // Only whether the two meals are recorded matters, not how they went: breakfast ateNone with
    // lunch ateSome is Complete, breakfast alone is InProgress. dayCounts repeats this test, so
    // the two must change together.
    if (log->breakfast && log->lunch)
        return TileStatus::Complete;
    return TileStatus::InProgress;
}

QString tileStatusLabel(TileStatus status) {
    switch (status) {
    case TileStatus::Absent: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Absent"));
    case TileStatus::Complete: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Complete"));
    case TileStatus::InProgress: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "In progress"));
    case TileStatus::NotStarted: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Not started"));
    }
    return {};
}

QString tileStatusIcon(TileStatus status) {
    switch (status) {
    case TileStatus::Absent: return QStringLiteral("cancel");
    case TileStatus::Complete: return QStringLiteral("check_circle");
    case TileStatus::InProgress: return QStringLiteral("timelapse");
    case TileStatus::NotStarted: return QStringLiteral("radio_button_unchecked");
    }
    return {};
}

QColor tileStatusColour(TileStatus status) {
    switch (status) {
    case TileStatus::Absent: return QColor::fromRgba(kAbsentColour);
    case TileStatus::Complete: return QColor::fromRgba(kPresentColour);
    case TileStatus::InProgress: return QColor::fromRgba(kInProgressColour);
    // Leaves the switch for the invalid QColor below, which dailyLogTile detects with isValid()
    // and replaces with transparent.
    case TileStatus::NotStarted: break;
    }
    return {};
}

QString moodEmoji(ArrivalMood mood) { return ArrivalMoodX::emoji(mood); }

QString localizedArrivalMood(ArrivalMood mood) {
    switch (mood) {
    case ArrivalMood::happy: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Happy"));
    case ArrivalMood::tired: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Tired"));
    case ArrivalMood::upset: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Upset"));
    case ArrivalMood::unwell: return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Unwell"));
    }
    return {};
}

QString tileSubtitle(const Child &child, const std::optional<DailyLog> &log, const QDate &today) {
    if (!log)
        return child.ageDisplay(today);
    if (!log->isPresent) {
        // An empty reason counts as none, so the tile does not get a blank subtitle.
        if (log->absenceReason && !log->absenceReason->isEmpty())
            return *log->absenceReason;
        return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Marked absent"));
    }
    if (log->arrivalMood)
        return moodEmoji(*log->arrivalMood) + QLatin1Char(' ') + localizedArrivalMood(*log->arrivalMood);
    return tileText(QT_TRANSLATE_NOOP("DailyLogChildTile", "Present"));
}

QList<Child> sortedChildren(QList<Child> children) {
    sortByName(children, [](const Child &c) { return c.fullName(); });
    return children;
}

std::optional<DailyLog> logFor(const QList<DailyLog> &logs, const QString &childId) {
    // With duplicate logs the earliest in the list wins, the same choice refreshTiles makes, so a
    // tile and the sheet opened from it show the same log.
    for (const DailyLog &log : logs)
        if (log.childId == childId)
            return log;
    return std::nullopt;
}

DayCounts dayCounts(const QList<DailyLog> &logs) {
    DayCounts c;
    for (const DailyLog &log : logs) {
        // A log that is neither present nor has an id is counted nowhere. Two present children,
        // one with both meals, and one absent child with an id give present 2, absent 1, complete
        // 1.
        if (log.isPresent) {
            ++c.present;
            if (log.breakfast && log.lunch)
                ++c.complete;
        } else if (!log.id.isEmpty()) {
            ++c.absent;
        }
    }
    return c;
}

ClosedDay closedDayOf(const QDate &day, const SchoolModules &modules, const QSet<QString> &holidays) {
    if (isSchoolDay(day, modules, holidays))
        return ClosedDay::Open;
    // Qt numbers Monday 1 to Sunday 7: a closed Friday (5) is SchoolClosed, a closed Saturday (6)
    // is Weekend even when it is also a holiday. A Saturday that isSchoolDay accepts has already
    // returned Open.
    return day.dayOfWeek() < 6 ? ClosedDay::SchoolClosed : ClosedDay::Weekend;
}

QString closedDayGlyph(ClosedDay closed) {
    switch (closed) {
    case ClosedDay::Open:
        return {};
    case ClosedDay::SchoolClosed:
        return QStringLiteral("🌴");
    case ClosedDay::Weekend:
        return QStringLiteral("🏠");
    }
    return {};
}

// Both moments become local time before their dates are compared; at UTC+2, 22:30 UTC on 3 May
// already counts as 4 May.
bool isSameDay(const QDateTime &a, const QDateTime &b) { return a.toLocalTime().date() == b.toLocalTime().date(); }

// The cast comes before the multiplication because 25 days are 2,160,000,000 ms, more than a
// 32-bit int holds. A negative delta steps back.
QDateTime stepDay(const QDateTime &selected, int delta) { return selected.addMSecs(qint64(delta) * 86400000); }

bool nextDayEnabled(const QDateTime &selected, const QDateTime &now) { return !isSameDay(selected, now); }

QString dayTitle(const QDate &day, const QLocale &locale) { return locale.toString(day, QStringLiteral("dddd, d MMM")); }

QString editorDayNotice(const QDate &day, const QDate &today, const QLocale &locale) {
    if (!day.isValid() || day == today)
        return {};
    // The sentence comes from the translators but the date's words from the locale; %1 is filled
    // after translation, so a translation can place the date where its grammar needs it.
    return QCoreApplication::translate("ChildLogEditor", "Not today: this is the log of %1. It is saved on that day.")
        .arg(locale.toString(day, QStringLiteral("dddd, d MMMM")));
}

QString headerDate(const QDateTime &selected, const QDateTime &now, const QLocale &locale) {
    if (isSameDay(selected, now))
        return QCoreApplication::translate("DailyLogScreen", "Today");
    return dayTitle(selected.toLocalTime().date(), locale);
}

QString headerSubline(const QDateTime &selected, const QDateTime &now, const QLocale &locale) {
    if (isSameDay(selected, now))
        return {};
    return locale.toString(selected.toLocalTime().date(), QStringLiteral("d MMMM yyyy"));
}

QString markedPresentMessage(int children) {
    return QCoreApplication::translate("DailyLogScreen", "%n children marked present", nullptr, children);
}

QList<ViewRow> viewOnlyRows(const DailyLog &log) {
    QList<ViewRow> rows;
    // Attendance is the one row that is always there; the others are added only when the log holds
    // something for them.
    rows << ViewRow{QStringLiteral("attendance"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Attendance")),
                    log.isPresent ? sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Present")) : sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Absent"))};
    if (log.arrivalMood)
        rows << ViewRow{QStringLiteral("mood"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Mood")),
                        moodEmoji(*log.arrivalMood) + QLatin1Char(' ') + englishMood(*log.arrivalMood)};
    // Pointers avoid copying the optionals and stay valid because the log outlives this array.
    const std::pair<const char *, const std::optional<MealStatus> *> meals[] = {
        {QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Breakfast"), &log.breakfast},
        {QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Morning Snack"), &log.morningSnack},
        {QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Lunch"), &log.lunch},
        {QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Afternoon Snack"), &log.afternoonSnack},
    };
    // The key is the untranslated label in lower case, so Morning Snack gives "morning snack",
    // space included, in any language; rewording a label changes its key. In the value, the first
    // * follows the pointer and the second opens the optional.
    for (const auto &[label, status] : meals)
        if (*status)
            rows << ViewRow{QString::fromLatin1(label).toLower(), sheetText(label), mealText(**status)};
    if (!log.nappyEntries.isEmpty())
        rows << ViewRow{QStringLiteral("nappy"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Nappy Changes")),
                        QCoreApplication::translate("DailyLogViewOnlySheet", "%n entries", nullptr,
                                                    int(log.nappyEntries.size()))};
    if (!log.milkEntries.isEmpty())
        rows << ViewRow{QStringLiteral("milk"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Milk / Bottles")),
                        QCoreApplication::translate("DailyLogViewOnlySheet", "%n entries", nullptr,
                                                    int(log.milkEntries.size()))};
    if (!log.sleepEntries.isEmpty())
        rows << ViewRow{QStringLiteral("sleep"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Sleep")),
                        QCoreApplication::translate("DailyLogViewOnlySheet", "%n sessions", nullptr,
                                                    int(log.sleepEntries.size()))};
    if (log.sunscreenApplied)
        rows << ViewRow{QStringLiteral("sunscreen"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Sunscreen")), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Applied"))};
    if (log.teacherNote && !log.teacherNote->isEmpty())
        rows << ViewRow{QStringLiteral("note"), sheetText(QT_TRANSLATE_NOOP("DailyLogViewOnlySheet", "Teacher Note")), *log.teacherNote};
    return rows;
}

std::optional<EditorOpening> editorOpening(const QList<Child> &children, const QList<DailyLog> &logs,
                                           const QString &childId, const QString &classId, const QDate &date) {
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (children[i].id != childId)
            continue;
        EditorOpening o;
        o.child = children[i];
        o.log = logFor(logs, childId);
        o.classId = classId;
        o.date = date;
        // For ids a, b, c and childId b, i is 1: position 2 of 3, previous a, next c. For a the
        // previous id stays empty, for c the next one.
        o.position = int(i) + 1;
        o.total = int(children.size());
        if (i >= 1)
            o.previousChildId = children[i - 1].id;
        if (i + 1 < children.size())
            o.nextChildId = children[i + 1].id;
        return o;
    }
    return std::nullopt;
}

std::optional<QString> autoOpenTarget(const QList<Child> &children, const QString &childId) {
    if (children.isEmpty())
        return std::nullopt;
    // The id handed back is one from the list, so editorOpening finds it as long as it is given
    // the same list.
    for (const Child &child : children)
        if (child.id == childId)
            return child.id;
    return children.first().id;
}

} // namespace kestrin::dailylog
