/*
 * Turns a backend row into a DailyLog value and a DailyLog back into the row that is saved. On the
 * way in, DailyLog::fromMap builds the four entry lists through entryList and each entry's own
 * fromMap, and passes stored words through the fromString parsers to get enumerators. On the way
 * out, toUpsertMap uses the value functions for the moods and meals, so fromString and value have
 * to agree on their words. copyWith sits between the two: read a log, copy it with changes, then
 * send the copy's map. No state is shared; each result is a separate value.
 */
#include "daily_log.h"

namespace kestrin {

using namespace row;

// ---------------------------------------------------------------------------
// Enumerations

std::optional<ArrivalMood> ArrivalMoodX::fromString(const std::optional<QString> &word) {
    if (!word)
        return std::nullopt;
    if (*word == QLatin1String("happy")) return ArrivalMood::happy;
    if (*word == QLatin1String("tired")) return ArrivalMood::tired;
    if (*word == QLatin1String("upset")) return ArrivalMood::upset;
    if (*word == QLatin1String("unwell")) return ArrivalMood::unwell;
    return std::nullopt;
}

QString ArrivalMoodX::value(ArrivalMood mood) {
    // There is no default label, so a compiler that warns about switches can point at an
    // enumerator added without a word. The empty text after the switch is reached just by a value
    // outside the enumeration.
    switch (mood) {
    case ArrivalMood::happy: return QStringLiteral("happy");
    case ArrivalMood::tired: return QStringLiteral("tired");
    case ArrivalMood::upset: return QStringLiteral("upset");
    case ArrivalMood::unwell: return QStringLiteral("unwell");
    }
    return {};
}

QString ArrivalMoodX::emoji(ArrivalMood mood) {
    switch (mood) {
    // The UTF-8 bytes are spelled as escapes, so the result doesn't depend on the encoding the
    // compiler assumes for the source. Each emoji lies beyond the 16-bit range and takes two QChar
    // units, so size() gives 2 for one visible sign.
    case ArrivalMood::happy: return QString::fromUtf8("\xF0\x9F\x98\x8A");  // 😊
    case ArrivalMood::tired: return QString::fromUtf8("\xF0\x9F\x98\xB4");  // 😴
    case ArrivalMood::upset: return QString::fromUtf8("\xF0\x9F\x98\xA2");  // 😢
    case ArrivalMood::unwell: return QString::fromUtf8("\xF0\x9F\xA4\x92"); // 🤒
    }
    return {};
}

std::optional<MealStatus> MealStatusX::fromString(const std::optional<QString> &word) {
    if (!word)
        return std::nullopt;
    // The words use underscores where the enumerators use capitals. Change a word here and in
    // value together, or a saved status comes back as none.
    if (*word == QLatin1String("ate_well")) return MealStatus::ateWell;
    if (*word == QLatin1String("ate_some")) return MealStatus::ateSome;
    if (*word == QLatin1String("ate_none")) return MealStatus::ateNone;
    return std::nullopt;
}

QString MealStatusX::value(MealStatus status) {
    switch (status) {
    case MealStatus::ateWell: return QStringLiteral("ate_well");
    case MealStatus::ateSome: return QStringLiteral("ate_some");
    case MealStatus::ateNone: return QStringLiteral("ate_none");
    }
    return {};
}

NappyType NappyTypeX::fromString(const std::optional<QString> &word) {
    if (word) {
        if (*word == QLatin1String("dirty")) return NappyType::dirty;
        if (*word == QLatin1String("both")) return NappyType::both;
        if (*word == QLatin1String("dry")) return NappyType::dry;
    }
    // "wet" has no test of its own: it lands here along with null and unlisted words.
    return NappyType::wet;
}

QString NappyTypeX::value(NappyType type) {
    switch (type) {
    case NappyType::wet: return QStringLiteral("wet");
    case NappyType::dirty: return QStringLiteral("dirty");
    case NappyType::both: return QStringLiteral("both");
    case NappyType::dry: return QStringLiteral("dry");
    }
    return {};
}

MilkSource MilkSourceX::fromString(const std::optional<QString> &word) {
    if (word) {
        if (*word == QLatin1String("breast")) return MilkSource::breast;
        if (*word == QLatin1String("formula")) return MilkSource::formula;
    }
    return MilkSource::unspecified;
}

QString MilkSourceX::value(MilkSource source) {
    switch (source) {
    case MilkSource::breast: return QStringLiteral("breast");
    case MilkSource::formula: return QStringLiteral("formula");
    case MilkSource::unspecified: return QStringLiteral("unspecified");
    }
    return {};
}

MilkType MilkTypeX::fromString(const std::optional<QString> &word) {
    if (word) {
        if (*word == QLatin1String("sippy_cup")) return MilkType::sippyCup;
        if (*word == QLatin1String("other")) return MilkType::other;
    }
    // Bottle is also the result for an entry saved without a type, since MilkEntry::fromMap reads
    // the word with optText.
    return MilkType::bottle;
}

QString MilkTypeX::value(MilkType type) {
    switch (type) {
    case MilkType::bottle: return QStringLiteral("bottle");
    case MilkType::sippyCup: return QStringLiteral("sippy_cup");
    case MilkType::other: return QStringLiteral("other");
    }
    return {};
}

PottyType PottyTypeX::fromString(const std::optional<QString> &word) {
    if (word) {
        if (*word == QLatin1String("dirty")) return PottyType::dirty;
        if (*word == QLatin1String("dry")) return PottyType::dry;
    }
    return PottyType::wee;
}

QString PottyTypeX::value(PottyType type) {
    switch (type) {
    case PottyType::wee: return QStringLiteral("wee");
    case PottyType::dirty: return QStringLiteral("dirty");
    case PottyType::dry: return QStringLiteral("dry");
    }
    return {};
}

// ---------------------------------------------------------------------------
// Entries

namespace {
// Builds entries of type E in the order of the row's array; E needs a static fromMap that takes a
// Json. An exception from one element leaves the function, so a single bad entry makes the whole
// log fail instead of being dropped.
template<class E>
QList<E> entryList(const Json &row, const char *key) {
    QList<E> out;
    for (const Json *element : optObjectArray(row, key))
        out.append(E::fromMap(*element));
    return out;
}
} // namespace

MilkEntry MilkEntry::fromMap(const Json &row) {
    MilkEntry e;
    e.id = requireText(row, "id");
    e.childId = requireText(row, "child_id");
    e.dailyLogId = requireText(row, "daily_log_id");
    e.entryTime = requireDateTime(row, "entry_time");
    e.amountMl = optInt(row, "amount_ml");
    e.milkType = MilkTypeX::fromString(optText(row, "milk_type"));
    e.milkSource = MilkSourceX::fromString(optText(row, "milk_source"));
    e.notes = optText(row, "notes");
    return e;
}

NappyEntry NappyEntry::fromMap(const Json &row) {
    NappyEntry e;
    e.id = requireText(row, "id");
    e.childId = requireText(row, "child_id");
    e.dailyLogId = requireText(row, "daily_log_id");
    e.entryTime = requireDateTime(row, "entry_time");
    // The word has to be there, unlike the milk type above: a row with no nappy_type fails, while
    // one with an unlisted word is read as wet.
    e.nappyType = NappyTypeX::fromString(requireText(row, "nappy_type"));
    e.notes = optText(row, "notes");
    return e;
}

SleepEntry SleepEntry::fromMap(const Json &row) {
    SleepEntry e;
    e.id = requireText(row, "id");
    e.childId = requireText(row, "child_id");
    e.dailyLogId = requireText(row, "daily_log_id");
    e.sleepStart = requireDateTime(row, "sleep_start");
    // The end is optional, so code that computes a duration must first test sleepEnd. Its order
    // relative to sleepStart isn't checked here.
    e.sleepEnd = optDateTime(row, "sleep_end");
    e.notes = optText(row, "notes");
    return e;
}

PottyEntry PottyEntry::fromMap(const Json &row) {
    PottyEntry e;
    e.id = requireText(row, "id");
    e.childId = requireText(row, "child_id");
    e.dailyLogId = requireText(row, "daily_log_id");
    e.entryTime = requireDateTime(row, "entry_time");
    e.pottyType = PottyTypeX::fromString(requireText(row, "potty_type"));
    e.notes = optText(row, "notes");
    return e;
}

// ---------------------------------------------------------------------------
// The log

DailyLog DailyLog::fromMap(const Json &row) {
    DailyLog log;
    // The entries are read before the log's own fields, so with a broken potty entry and a missing
    // id in one row, the error that gets out is the entry's.
    log.pottyEntries = entryList<PottyEntry>(row, "potty_entries");
    log.sleepEntries = entryList<SleepEntry>(row, "sleep_entries");
    log.nappyEntries = entryList<NappyEntry>(row, "nappy_entries");
    log.milkEntries = entryList<MilkEntry>(row, "milk_entries");

    log.id = requireText(row, "id");
    log.childId = requireText(row, "child_id");
    log.schoolId = requireText(row, "school_id");
    log.classId = optText(row, "class_id");
    log.logDate = requireDate(row, "log_date");
    log.isPresent = optBool(row, "is_present", true);
    log.absenceReason = optText(row, "absence_reason");
    log.arrivalTime = optDateTime(row, "arrival_time");

    log.arrivalMood = ArrivalMoodX::fromString(optText(row, "arrival_mood"));
    log.dayMood = ArrivalMoodX::fromString(optText(row, "day_mood"));
    log.breakfast = MealStatusX::fromString(optText(row, "breakfast_status"));
    log.morningSnack = MealStatusX::fromString(optText(row, "morning_snack_status"));
    log.lunch = MealStatusX::fromString(optText(row, "lunch_status"));
    log.afternoonSnack = MealStatusX::fromString(optText(row, "afternoon_snack_status"));
    log.arrivalMoodNotes = optText(row, "arrival_mood_notes");
    log.dayMoodNotes = optText(row, "day_mood_notes");
    log.breakfastNotes = optText(row, "breakfast_notes");
    log.morningSnackNotes = optText(row, "morning_snack_notes");
    log.lunchNotes = optText(row, "lunch_notes");
    log.afternoonSnackNotes = optText(row, "afternoon_snack_notes");
    log.teacherNote = optText(row, "teacher_note");
    log.aiGeneratedMessage = optText(row, "ai_generated_message");
    log.pottyNotes = optText(row, "potty_notes");
    log.accidentsNotes = optText(row, "accidents_notes");

    // Missing counts become 0, and toUpsertMap later writes that 0 back, so an empty column
    // doesn't stay empty after a save. The counts are taken as stored and not worked out from
    // nappyEntries or pottyEntries.
    log.nappyPees = optInt(row, "nappy_pees").value_or(0);
    log.nappyPoos = optInt(row, "nappy_poos").value_or(0);
    log.pottyPees = optInt(row, "potty_pees").value_or(0);
    log.pottyPoos = optInt(row, "potty_poos").value_or(0);
    log.pottyAccidents = optInt(row, "potty_accidents").value_or(0);
    log.sunscreenApplied = optBool(row, "sunscreen_applied", false);
    return log;
}

namespace {
// An empty mood gives JSON null, not a missing key, so the upsert carries the clearing along.
Json moodOrNull(const std::optional<ArrivalMood> &m) { return m ? toJson(ArrivalMoodX::value(*m)) : Json(nullptr); }
Json mealOrNull(const std::optional<MealStatus> &m) { return m ? toJson(MealStatusX::value(*m)) : Json(nullptr); }
} // namespace

Json DailyLog::toUpsertMap() const {
    // ordered_json keeps keys in insertion order, so the assignments below fix the order of the
    // sent text. A field added to DailyLog needs a line here to be saved, one in fromMap to be
    // read and, to be editable, one in DailyLogChanges and copyWith.
    Json m = Json::object();
    m["child_id"] = toJson(childId);
    m["school_id"] = toJson(schoolId);
    m["class_id"] = toJson(classId);
    m["log_date"] = toJson(dayText(logDate));
    m["is_present"] = isPresent;
    m["absence_reason"] = toJson(absenceReason);
    m["arrival_mood"] = moodOrNull(arrivalMood);
    m["arrival_mood_notes"] = toJson(arrivalMoodNotes);
    m["day_mood"] = moodOrNull(dayMood);
    m["day_mood_notes"] = toJson(dayMoodNotes);
    m["breakfast_status"] = mealOrNull(breakfast);
    m["breakfast_notes"] = toJson(breakfastNotes);
    m["morning_snack_status"] = mealOrNull(morningSnack);
    m["morning_snack_notes"] = toJson(morningSnackNotes);
    m["lunch_status"] = mealOrNull(lunch);
    m["lunch_notes"] = toJson(lunchNotes);
    m["afternoon_snack_status"] = mealOrNull(afternoonSnack);
    m["afternoon_snack_notes"] = toJson(afternoonSnackNotes);
    m["teacher_note"] = toJson(teacherNote);
    m["nappy_pees"] = nappyPees;
    m["nappy_poos"] = nappyPoos;
    m["potty_pees"] = pottyPees;
    m["potty_poos"] = pottyPoos;
    m["potty_accidents"] = pottyAccidents;
    m["potty_notes"] = toJson(pottyNotes);
    m["accidents_notes"] = toJson(accidentsNotes);
    m["sunscreen_applied"] = sunscreenApplied;
    return m;
}

DailyLog DailyLog::copyWith(const DailyLogChanges &c) const {
    // Starting from a full copy carries over whatever DailyLogChanges has no field for, among them
    // the ids, the date, the entry lists, the arrival time, the absence reason and the four meal
    // notes.
    DailyLog out = *this;
    // Even an empty DailyLogChanges has this effect on an absent log, so copyWith can't serve as a
    // plain duplicate; copy the value itself for that.
    out.isPresent = true;
    if (c.arrivalMood) out.arrivalMood = c.arrivalMood;
    if (c.arrivalMoodNotes) out.arrivalMoodNotes = c.arrivalMoodNotes;
    if (c.dayMood) out.dayMood = c.dayMood;
    if (c.dayMoodNotes) out.dayMoodNotes = c.dayMoodNotes;
    if (c.breakfast) out.breakfast = c.breakfast;
    if (c.morningSnack) out.morningSnack = c.morningSnack;
    if (c.lunch) out.lunch = c.lunch;
    if (c.afternoonSnack) out.afternoonSnack = c.afternoonSnack;
    if (c.teacherNote) out.teacherNote = c.teacherNote;
    // The test asks whether a value was given, not whether it is nonzero: with nappyPees at 3, a
    // change of 0 sets it to 0, and a left-out change keeps 3. In the same way a given false
    // resets sunscreenApplied.
    if (c.nappyPees) out.nappyPees = *c.nappyPees;
    if (c.nappyPoos) out.nappyPoos = *c.nappyPoos;
    if (c.pottyPees) out.pottyPees = *c.pottyPees;
    if (c.pottyPoos) out.pottyPoos = *c.pottyPoos;
    if (c.pottyAccidents) out.pottyAccidents = *c.pottyAccidents;
    if (c.pottyNotes) out.pottyNotes = c.pottyNotes;
    if (c.accidentsNotes) out.accidentsNotes = c.accidentsNotes;
    if (c.sunscreenApplied) out.sunscreenApplied = *c.sunscreenApplied;
    return out;
}

} // namespace kestrin
