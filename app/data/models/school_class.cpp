/*
 * Turns rows into classes and into the care log switches of a class, and the switches back into a
 * row. Reading goes through the row readers, so a required column that is missing or of the wrong
 * type throws before a record is returned. Switches start from defaults(), or from a row with
 * fallbacks for absent columns, may be altered with copyWith(), and leave through toMap().
 */
#include "data/models/school_class.h"

namespace kestrin {

SchoolClass SchoolClass::fromMap(const Json &r) {
    SchoolClass c;
    c.id = row::requireText(r, "id");
    c.name = row::requireText(r, "name");
    c.color = row::optText(r, "color");
    c.ageGroup = row::optText(r, "age_group");
    c.capacity = row::optInt(r, "capacity");
    (void)row::requireText(r, "school_id");
    // Checked but not kept: absent, null and a boolean pass, anything else rejects the row.
    row::checkOptBool(r, "is_active");
    const Json *children = row::find(r, "children");
    // A value that is not an array does not throw but leads on to child_count. An empty array is
    // an answer in itself: the count is 0 even if child_count says 5.
    if (children && children->is_array())
        c.childCount = int(children->size());
    else if (auto n = row::optInt(r, "child_count"))
        c.childCount = int(*n);
    return c;
}

ClassLogConfig ClassLogConfig::fromMap(const Json &r) {
    ClassLogConfig c;
    c.id = row::optText(r, "id");
    c.classId = row::requireText(r, "class_id");
    c.schoolId = row::requireText(r, "school_id");
    // These fallbacks repeat the member initialisers in the struct. Keep the two in step, or a row
    // lacking a column would differ from defaults().
    c.trackMood = row::optBool(r, "track_mood", true);
    c.trackMeals = row::optBool(r, "track_meals", true);
    c.trackSleep = row::optBool(r, "track_sleep", false);
    c.trackPotty = row::optBool(r, "track_potty", false);
    c.trackNappy = row::optBool(r, "track_nappy", false);
    c.trackActivities = row::optBool(r, "track_activities", false);
    c.trackSunscreen = row::optBool(r, "track_sunscreen", false);
    c.trackMilk = row::optBool(r, "track_milk", false);
    return c;
}

ClassLogConfig ClassLogConfig::defaults(const QString &schoolId) {
    ClassLogConfig c;
    c.classId = QString(QLatin1String(""));
    c.schoolId = schoolId;
    return c;
}

Json ClassLogConfig::toMap() const {
    Json m = Json::object();
    m["class_id"] = classId.toStdString();
    m["school_id"] = schoolId.toStdString();
    m["track_mood"] = trackMood;
    m["track_meals"] = trackMeals;
    m["track_sleep"] = trackSleep;
    m["track_potty"] = trackPotty;
    m["track_nappy"] = trackNappy;
    m["track_activities"] = trackActivities;
    m["track_sunscreen"] = trackSunscreen;
    m["track_milk"] = trackMilk;
    return m;
}

ClassLogConfig ClassLogConfig::copyWith(const Changes &ch) const {
    // Starting from a full copy carries over what Changes has no switch for, such as the ids.
    ClassLogConfig c = *this;
    // An explicit false switches mood off; only an unset value falls back to the current one.
    c.trackMood = ch.trackMood.value_or(trackMood);
    c.trackMeals = ch.trackMeals.value_or(trackMeals);
    c.trackSleep = ch.trackSleep.value_or(trackSleep);
    c.trackPotty = ch.trackPotty.value_or(trackPotty);
    c.trackNappy = ch.trackNappy.value_or(trackNappy);
    c.trackSunscreen = ch.trackSunscreen.value_or(trackSunscreen);
    c.trackMilk = ch.trackMilk.value_or(trackMilk);
    return c;
}

} // namespace kestrin
