/*
 * Holds the weekly planner's rules as functions without state of their own: values come in and a
 * new value goes out, so lists are copied and never changed in place. A chip's text passes through
 * addedTo() on its way into a list, and contentToSave() then joins the finished lists with the
 * school, creator and id. Where a rule can't be met the answer is none, and the caller decides
 * what to show.
 */
#include "weekly_content_forms.h"

#include "support/text_helpers.h"

#include <QCoreApplication>

namespace kestrin::weekly {

namespace {
// The context must equal the one given to QT_TRANSLATE_NOOP, or the lookup falls back to the
// source text.
QString text(const char *source) { return QCoreApplication::translate("WeeklyContentScreen", source); }
} // namespace

QColor sectionAccent(const QString &section) {
    if (section == QLatin1String("songs"))
        return QColor::fromRgba(0xFFE8B89A);
    if (section == QLatin1String("books"))
        return QColor::fromRgba(0xFFA5D4DC);
    if (section == QLatin1String("activities"))
        return QColor::fromRgba(0xFFF5C430);
    if (section == QLatin1String("notes"))
        return QColor::fromRgba(0xFFB8E0C8);
    // Also the answer for a name none of the tests above knows.
    return QColor::fromRgba(0xFF9DC49C); // theme, learning goals
}

QString weekRangeText(const QDate &monday) {
    return monday.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" \u2013 ") +
           monday.addDays(4).toString(QStringLiteral("yyyy-MM-dd"));
}

// Negative steps go back: -1 moves the date by -7 days. Widening before the multiplication keeps
// it from overflowing an int.
QDateTime steppedWeeks(const QDateTime &selected, int weeks) { return selected.addDays(qint64(weeks) * 7); }

std::optional<QStringList> addedTo(const QStringList &list, const QString &input) {
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QStringList next = list;
    next << trimmed;
    return next;
}

QStringList removedAt(const QStringList &list, int index) {
    QStringList next = list;
    if (index >= 0 && index < next.size())
        next.removeAt(index);
    return next;
}

// Blank input leaves the list as it is.
QStringList withPending(const QStringList &list, const QString &input) { return addedTo(list, input).value_or(list); }

std::optional<WeeklyContent> contentToSave(const Draft &draft, const QString &classId, const QDate &weekStart,
                                           const std::optional<WeeklyContent> &onShow, const MaybeUser &user) {
    // An empty school on the record counts as missing, so the user's school fills it too; the
    // creator below follows the same rule.
    QString school = onShow ? onShow->schoolId : QString();
    if (school.isEmpty() && user && user->schoolId())
        school = *user->schoolId();
    QString creator = onShow ? onShow->createdBy : QString();
    if (creator.isEmpty() && user)
        creator = user->authUser.id();
    if (school.isEmpty() || creator.isEmpty())
        return std::nullopt;
    WeeklyContent c;
    // A new record goes out with an empty id.
    c.id = onShow ? onShow->id : QString();
    c.classId = classId;
    c.schoolId = school;
    c.createdBy = creator;
    c.weekStart = weekStart;
    c.theme = trimOrNull(draft.theme);
    c.themeDescription = trimOrNull(draft.themeDescription);
    c.notes = trimOrNull(draft.notes);
    c.songs = draft.songs;
    c.books = draft.books;
    c.activities = draft.activities;
    c.learningGoals = draft.learningGoals;
    c.childOfTheWeekId = draft.childOfTheWeekId;
    return c;
}

QString cannotSaveText() {
    // The prefix stays outside the translated text, so it reads the same in every language.
    return QStringLiteral("Exception: ") +
           text(QT_TRANSLATE_NOOP("WeeklyContentScreen", "Cannot save: no school context for current user"));
}

QString savedText() { return text(QT_TRANSLATE_NOOP("WeeklyContentScreen", "Saved!")); }

QString errorText(const QString &error) {
    return QCoreApplication::translate("WeeklyContentScreen", "Error: %1").arg(error);
}

} // namespace kestrin::weekly
