/*
 * Converts a class's weekly programme between its row and its record, and finds the Monday that
 * names a week. The ids, the start date and the creator must be present, while texts may be null
 * and list columns are read leniently.
 */
#include "data/models/weekly_content.h"

namespace kestrin {

QStringList weeklyTextList(const Json &r, const char *key) {
    const Json *v = row::find(r, key);
    // This forgives a column that is not an array, not a bad element: an array holding a number
    // still throws in optTextArray().
    if (!v || !v->is_array())
        return {};
    return row::optTextArray(r, key);
}

WeeklyContent WeeklyContent::fromMap(const Json &r) {
    WeeklyContent w;
    w.id = row::requireText(r, "id");
    w.classId = row::requireText(r, "class_id");
    w.schoolId = row::requireText(r, "school_id");
    // The date is taken as stored; it is not moved to a Monday here.
    w.weekStart = row::requireDate(r, "week_start");
    w.theme = row::optText(r, "theme");
    w.themeDescription = row::optText(r, "theme_description");
    w.songs = weeklyTextList(r, "songs");
    w.books = weeklyTextList(r, "books");
    w.activities = weeklyTextList(r, "activities");
    w.learningGoals = weeklyTextList(r, "learning_goals");
    w.notes = row::optText(r, "notes");
    w.createdBy = row::requireText(r, "created_by");
    w.childOfTheWeekId = row::optText(r, "child_of_the_week_id");
    return w;
}

Json WeeklyContent::toUpsertMap() const {
    Json m = Json::object();
    m["class_id"] = classId.toStdString();
    m["school_id"] = schoolId.toStdString();
    m["week_start"] = row::dayText(weekStart).toStdString();
    // Unset texts are sent as null and empty lists as [], so the row has the same keys whatever is
    // filled in.
    m["theme"] = row::toJson(theme);
    m["theme_description"] = row::toJson(themeDescription);
    m["songs"] = row::toJson(songs);
    m["books"] = row::toJson(books);
    m["activities"] = row::toJson(activities);
    m["learning_goals"] = row::toJson(learningGoals);
    m["notes"] = row::toJson(notes);
    m["created_by"] = createdBy.toStdString();
    m["child_of_the_week_id"] = row::toJson(childOfTheWeekId);
    return m;
}

QDate weekStartOf(const QDate &date) {
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. Sunday 8 March 2026 goes back 6 days to
    // 2 March, and a Monday goes back 0.
    return date.addDays(-(date.dayOfWeek() - 1));
}

QDate weekStartOf(const QDateTime &moment) {
    // date() uses the moment's own offset: Sunday 23:30 at -05:00 is already Monday in UTC but
    // still belongs to the week ending that Sunday.
    return weekStartOf(moment.date());
}

} // namespace kestrin
