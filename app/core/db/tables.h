/*
 * Describes the local store to the typed SQL layer, so that column names, C++ types, keys and
 * defaults are fixed at compile time. Rows are read into row classes, while writes go through
 * companions that say which columns they set. RowSchema and CompanionSchema tie the members of
 * both to SQL column names, and the table classes at the end expose the same columns by position
 * for use in queries. A new column therefore touches the row class, the table class and the
 * schemas, plus the companion where there is one, at the same position in each.
 */
#pragma once

// The eight tables of the local store: row classes, companions and table
// descriptions.
//
// A row class holds one field per column, in column order; a nullable column
// is a std::optional. A companion holds one sql::Value per column (absent,
// present, or present and null). Companions are aggregates, so a partial row
// reads naturally with designated initialisers:
//
//   PendingOperationsCompanion{.attemptCount = 3, .lastError = QString("timeout"),
//                              .lastAttemptAt = now, .deadLettered = false}
//   PendingOperationsCompanion::insert("daily_log", "upsert", logId, {.payloadJson = json})

#include "table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace kestrin {

using sql::Value;

// ---------------------------------------------------------------------------
// daily_logs_cache

struct DailyLogsCacheData {
    QString id;
    QString childId;
    QString schoolId;
    QString classId;
    // Kept as text, unlike `updatedAt`, so sorting or comparing it in SQL follows the characters
    // of the string. A range of dates comes out right only if the stored text itself sorts in date
    // order.
    QString logDate;
    // Has three states: no value, false and true. Testing the optional itself asks whether a value
    // exists, so an optional holding false still passes `if (row.isPresent)`; compare the
    // contained value to learn the answer.
    std::optional<bool> isPresent;
    std::optional<QString> absenceReason;
    std::optional<QString> arrivalTime;
    std::optional<QString> arrivalMood;
    std::optional<QString> departureTime;
    std::optional<QString> notes;
    std::optional<QString> mealsJson;
    std::optional<QString> payloadJson;
    // Not optional, because the column defaults to the current time: a row created without this
    // value still gets one.
    QDateTime updatedAt;
};

// This companion has no insert() helper, so nothing in the type asks for the columns that are
// neither nullable nor defaulted. Code that creates a row has to set id, childId, schoolId,
// classId and logDate itself; the remaining members can stay absent.
struct DailyLogsCacheCompanion {
    Value<QString> id;
    Value<QString> childId;
    Value<QString> schoolId;
    Value<QString> classId;
    Value<QString> logDate;
    // Holds a plain bool although the row class uses std::optional<bool>, since null is already
    // one of the states of Value. The same goes for the other nullable columns here.
    Value<bool> isPresent;
    Value<QString> absenceReason;
    Value<QString> arrivalTime;
    Value<QString> arrivalMood;
    Value<QString> departureTime;
    Value<QString> notes;
    Value<QString> mealsJson;
    Value<QString> payloadJson;
    Value<QDateTime> updatedAt;
    // Has no counterpart in the row class and no entry in the field list of CompanionSchema, which
    // records it through `hasRowid` instead. Code that walks that list does not meet this member.
    Value<qint64> rowid;
};

// ---------------------------------------------------------------------------
// potty_entries_cache (read only: nothing writes it, so it has no companion)

struct PottyEntriesCacheData {
    QString id;
    QString childId;
    // A plain text column in the schema below, with no reference to daily_logs_cache declared
    // there. The declaration alone does not guarantee that a matching daily log is cached.
    QString dailyLogId;
    QString entryTime;
    QString pottyType;
    std::optional<QString> notes;
    QDateTime updatedAt;
};

// ---------------------------------------------------------------------------
// sleep_entries_cache

struct SleepEntriesCacheData {
    QString id;
    QString childId;
    QString dailyLogId;
    QString sleepStart;
    // Nullable while sleepStart is not, so a sleep can be stored before it has an end. Code that
    // works out a duration must handle the missing value first.
    std::optional<QString> sleepEnd;
    QDateTime updatedAt;
};

// The member order is part of the interface: designated initialisers must follow declaration
// order, so {.sleepEnd = e, .updatedAt = t} compiles and the reverse does not. Moving a member can
// break callers that build a `rest` argument.
struct SleepEntriesCacheCompanion {
    Value<QString> id;
    Value<QString> childId;
    Value<QString> dailyLogId;
    Value<QString> sleepStart;
    Value<QString> sleepEnd;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;

    // The required values, plus any of the optional ones given in `rest`.
    static SleepEntriesCacheCompanion insert(QString id, QString childId, QString dailyLogId, QString sleepStart,
                                             SleepEntriesCacheCompanion rest = {});
};

// ---------------------------------------------------------------------------
// nappy_entries_cache

struct NappyEntriesCacheData {
    QString id;
    QString childId;
    QString dailyLogId;
    QString entryTime;
    QString nappyType;
    std::optional<QString> notes;
    QDateTime updatedAt;
};

// Of these members, insert() demands the five that have neither a null nor a default to fall back
// on. That leaves notes, which may be null, updatedAt, which defaults to the current time, and
// rowid.
struct NappyEntriesCacheCompanion {
    Value<QString> id;
    Value<QString> childId;
    Value<QString> dailyLogId;
    Value<QString> entryTime;
    Value<QString> nappyType;
    Value<QString> notes;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;

    // The five required arguments share one type, so the compiler cannot notice two of them
    // swapped, for instance entryTime and nappyType. Keep call sites in the declared order.
    static NappyEntriesCacheCompanion insert(QString id, QString childId, QString dailyLogId, QString entryTime,
                                             QString nappyType, NappyEntriesCacheCompanion rest = {});
};

// ---------------------------------------------------------------------------
// milk_entries_cache

struct MilkEntriesCacheData {
    QString id;
    QString childId;
    QString dailyLogId;
    QString entryTime;
    QString milkType;
    // Required in the row but not by insert(), because the column has a default: a row created
    // without a source reads back as "unspecified". Code that reads it therefore gets a string and
    // needs no null check.
    QString milkSource;
    // No value and 0 are different here: an empty optional means that no amount was stored, while
    // 0 is a stored amount. Using value_or(0) for display or totals merges the two cases.
    std::optional<qint64> amountMl;
    std::optional<QString> notes;
    QDateTime updatedAt;
};

// Of the ten members, insert() fills five. A call without `rest` leaves milkSource, amountMl,
// notes, updatedAt and rowid absent, so the first takes its default, the next two are null and
// updatedAt becomes the current time.
struct MilkEntriesCacheCompanion {
    Value<QString> id;
    Value<QString> childId;
    Value<QString> dailyLogId;
    Value<QString> entryTime;
    Value<QString> milkType;
    Value<QString> milkSource;
    Value<qint64> amountMl;
    Value<QString> notes;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;

    // Optional values travel in the last argument, for example insert(id, childId, logId, time,
    // type, {.milkSource = source, .amountMl = 120}). A required member repeated in that argument
    // is overwritten by the named one.
    static MilkEntriesCacheCompanion insert(QString id, QString childId, QString dailyLogId, QString entryTime,
                                            QString milkType, MilkEntriesCacheCompanion rest = {});
};

// ---------------------------------------------------------------------------
// incidents_cache

struct IncidentsCacheData {
    QString id;
    QString childId;
    QString schoolId;
    // Nullable here, whereas the daily log's classId is required. Code shared between the two
    // tables has to allow for an incident that has a school but no class.
    std::optional<QString> classId;
    QString severity;
    QString occurredAt;
    QString description;
    std::optional<QString> bodyLocation;
    QString actionTaken;
    // The initialiser matches the column default of "0" in the schema below, so a
    // default-constructed row and a row stored without this value agree. Change both together.
    bool firstAidGiven = false;
    std::optional<QString> witnessedBy;
    QString reportedBy;
    // Text rather than a date-time, like occurredAt. An empty optional means no notification time
    // is stored, which is not the same as an empty string.
    std::optional<QString> parentNotifiedAt;
    QDateTime updatedAt;
};

// There is no insert() here either. A new row needs id, childId, schoolId, severity, occurredAt,
// description, actionTaken and reportedBy from the caller, as those columns have neither null nor
// a default to fall back on; firstAidGiven and updatedAt have defaults and the rest are nullable.
struct IncidentsCacheCompanion {
    Value<QString> id;
    Value<QString> childId;
    Value<QString> schoolId;
    Value<QString> classId;
    Value<QString> severity;
    Value<QString> occurredAt;
    Value<QString> description;
    Value<QString> bodyLocation;
    Value<QString> actionTaken;
    Value<bool> firstAidGiven;
    Value<QString> witnessedBy;
    Value<QString> reportedBy;
    Value<QString> parentNotifiedAt;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;
};

// ---------------------------------------------------------------------------
// entity_cache

struct EntityCacheData {
    // First half of the primary key, with rowId as the second. Rows ("a", "7") and ("b", "7") can
    // exist together, so a lookup or delete by rowId alone may match more than one row.
    QString entityType;
    QString rowId;
    // Required here, whereas payloadJson in a daily log or a pending operation may be null. A
    // cached entity cannot be stored without its payload.
    QString payloadJson;
    // Not part of the key, so the same entityType and rowId cannot be held once per scope: one row
    // carries one scopeKey or none. In SQL, an equality test against a scope skips the rows where
    // this is null.
    std::optional<QString> scopeKey;
    QDateTime updatedAt;
};

// With no insert() helper, the caller has to supply both key parts and the payload. Setting just
// one of entityType and rowId does not identify a row.
struct EntityCacheCompanion {
    Value<QString> entityType;
    Value<QString> rowId;
    Value<QString> payloadJson;
    Value<QString> scopeKey;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;
};

// ---------------------------------------------------------------------------
// pending_operations (the outbox)

struct PendingOperation {
    // Assigned by the database through the auto-increment key. The 0 is merely the value of a row
    // object that has not been filled from the table.
    qint64 id = 0;
    QDateTime createdAt;
    QString entity;
    QString operation;
    QString rowId;
    std::optional<QString> payloadJson;
    // This 0 and the false of deadLettered mirror the column defaults, so a newly queued operation
    // starts with no attempts counted and not dead-lettered unless the writer says otherwise.
    qint64 attemptCount = 0;
    std::optional<QString> lastError;
    // Null until an attempt time is written, so code that computes a delay from it needs a
    // separate path for an operation without one. createdAt, by contrast, is filled by default
    // when the operation is queued.
    std::optional<QDateTime> lastAttemptAt;
    bool deadLettered = false;
    // The signed-in user who made the write; it replays only under that
    // user's session. NULL for operations queued before owners were kept.
    std::optional<QString> userId;
};

// Serves both for queueing and for partial updates: the failure example at the top of the header
// sets four members and leaves entity, operation, rowId and payloadJson absent. It has no rowid
// member, unlike the other companions, as the table is keyed by an integer id of its own.
struct PendingOperationsCompanion {
    Value<qint64> id;
    Value<QDateTime> createdAt;
    Value<QString> entity;
    Value<QString> operation;
    Value<QString> rowId;
    Value<QString> payloadJson;
    Value<qint64> attemptCount;
    Value<QString> lastError;
    Value<QDateTime> lastAttemptAt;
    Value<bool> deadLettered;
    Value<QString> userId;

    // Leaves id and createdAt to the database unless `rest` sets them. It does not ask for userId
    // either, so a caller that knows the owner passes it as {.payloadJson = json, .userId = user},
    // in that order; left out, the column is null.
    static PendingOperationsCompanion insert(QString entity, QString operation, QString rowId,
                                             PendingOperationsCompanion rest = {});
};

} // namespace kestrin

// ---------------------------------------------------------------------------
// Declarations: SQL name, primary key and columns in column order.

namespace kestrin::sql {

// The specialised templates belong to kestrin::sql, hence the reopened namespace. This block comes
// after the row classes, whose members it points to, and before the table classes, because a
// specialisation must be declared ahead of the first use that would instantiate the template.
template<>
struct RowSchema<DailyLogsCacheData> {
    using R = DailyLogsCacheData;
    static constexpr const char *tableName = "daily_logs_cache";
    static constexpr const char *rowClass = "DailyLogsCacheData";
    // The array's size is deduced from its initialiser: one name makes a single-column key, and
    // the two names used for entity_cache make a composite one. These are SQL names, spelled as in
    // `fields`.
    static constexpr std::array primaryKey{"id"};
    // An entry's position is the number that the table class passes to column<N>(): here 0 is id,
    // 5 is is_present and 13 is updated_at. Inserting an entry in the middle shifts the later
    // ones, so the numbers below must move with it. An entry pairs a column, named once in SQL and
    // once in C++ style, with a pointer to the member that holds its value; wrapping the column in
    // col::nullable goes with a std::optional member.
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("school_id", "schoolId"), &R::schoolId},
        RowField<R, QString>{col::text("class_id", "classId"), &R::classId},
        RowField<R, QString>{col::text("log_date", "logDate"), &R::logDate},
        RowField<R, std::optional<bool>>{col::nullable(col::boolean("is_present", "isPresent")), &R::isPresent},
        RowField<R, std::optional<QString>>{col::nullable(col::text("absence_reason", "absenceReason")),
                                            &R::absenceReason},
        RowField<R, std::optional<QString>>{col::nullable(col::text("arrival_time", "arrivalTime")), &R::arrivalTime},
        RowField<R, std::optional<QString>>{col::nullable(col::text("arrival_mood", "arrivalMood")), &R::arrivalMood},
        RowField<R, std::optional<QString>>{col::nullable(col::text("departure_time", "departureTime")),
                                            &R::departureTime},
        RowField<R, std::optional<QString>>{col::nullable(col::text("notes", "notes")), &R::notes},
        RowField<R, std::optional<QString>>{col::nullable(col::text("meals_json", "mealsJson")), &R::mealsJson},
        RowField<R, std::optional<QString>>{col::nullable(col::text("payload_json", "payloadJson")), &R::payloadJson},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

// Repeats the SQL column names as separate strings, so renaming a column means editing both this
// list and RowSchema. The value types are the bare ones: is_present is bool here and
// std::optional<bool> there.
template<>
struct CompanionSchema<DailyLogsCacheCompanion> {
    using C = DailyLogsCacheCompanion;
    static constexpr const char *companionClass = "DailyLogsCacheCompanion";
    // Tells generic code that the companion has a `rowid` member, which is left out of `fields`
    // because it is not one of the declared columns. The flag has to agree with the struct.
    static constexpr bool hasRowid = true;
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"id", &C::id}, CompanionField<C, QString>{"child_id", &C::childId},
        CompanionField<C, QString>{"school_id", &C::schoolId}, CompanionField<C, QString>{"class_id", &C::classId},
        CompanionField<C, QString>{"log_date", &C::logDate}, CompanionField<C, bool>{"is_present", &C::isPresent},
        CompanionField<C, QString>{"absence_reason", &C::absenceReason},
        CompanionField<C, QString>{"arrival_time", &C::arrivalTime},
        CompanionField<C, QString>{"arrival_mood", &C::arrivalMood},
        CompanionField<C, QString>{"departure_time", &C::departureTime},
        CompanionField<C, QString>{"notes", &C::notes}, CompanionField<C, QString>{"meals_json", &C::mealsJson},
        CompanionField<C, QString>{"payload_json", &C::payloadJson},
        CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

// The only row class here without a matching CompanionSchema. Giving this table writes would take
// a companion struct, its schema and a change to the `void` argument of its table class.
template<>
struct RowSchema<PottyEntriesCacheData> {
    using R = PottyEntriesCacheData;
    static constexpr const char *tableName = "potty_entries_cache";
    static constexpr const char *rowClass = "PottyEntriesCacheData";
    static constexpr std::array primaryKey{"id"};
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("daily_log_id", "dailyLogId"), &R::dailyLogId},
        RowField<R, QString>{col::text("entry_time", "entryTime"), &R::entryTime},
        RowField<R, QString>{col::text("potty_type", "pottyType"), &R::pottyType},
        RowField<R, std::optional<QString>>{col::nullable(col::text("notes", "notes")), &R::notes},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct RowSchema<SleepEntriesCacheData> {
    using R = SleepEntriesCacheData;
    static constexpr const char *tableName = "sleep_entries_cache";
    static constexpr const char *rowClass = "SleepEntriesCacheData";
    static constexpr std::array primaryKey{"id"};
    // Nullability lives in two places for a column such as sleep_end: the col::nullable wrapper
    // and the std::optional in the field type. Changing one without the other is what the
    // assertions in tables.cpp catch at build time.
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("daily_log_id", "dailyLogId"), &R::dailyLogId},
        RowField<R, QString>{col::text("sleep_start", "sleepStart"), &R::sleepStart},
        RowField<R, std::optional<QString>>{col::nullable(col::text("sleep_end", "sleepEnd")), &R::sleepEnd},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct CompanionSchema<SleepEntriesCacheCompanion> {
    using C = SleepEntriesCacheCompanion;
    static constexpr const char *companionClass = "SleepEntriesCacheCompanion";
    static constexpr bool hasRowid = true;
    // The pointer type CompanionField<C, T> ties an entry to a member of matching type, but text
    // columns all look alike to it. Pairing "sleep_start" with &C::sleepEnd would still compile,
    // so check name against member when editing.
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"id", &C::id}, CompanionField<C, QString>{"child_id", &C::childId},
        CompanionField<C, QString>{"daily_log_id", &C::dailyLogId},
        CompanionField<C, QString>{"sleep_start", &C::sleepStart}, CompanionField<C, QString>{"sleep_end", &C::sleepEnd},
        CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

template<>
struct RowSchema<NappyEntriesCacheData> {
    using R = NappyEntriesCacheData;
    static constexpr const char *tableName = "nappy_entries_cache";
    static constexpr const char *rowClass = "NappyEntriesCacheData";
    static constexpr std::array primaryKey{"id"};
    // Has the same shape as potty_entries_cache, differing in the type column at position 4. The
    // tables stay separate, so a change to one does not carry over to the other.
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("daily_log_id", "dailyLogId"), &R::dailyLogId},
        RowField<R, QString>{col::text("entry_time", "entryTime"), &R::entryTime},
        RowField<R, QString>{col::text("nappy_type", "nappyType"), &R::nappyType},
        RowField<R, std::optional<QString>>{col::nullable(col::text("notes", "notes")), &R::notes},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct CompanionSchema<NappyEntriesCacheCompanion> {
    using C = NappyEntriesCacheCompanion;
    static constexpr const char *companionClass = "NappyEntriesCacheCompanion";
    static constexpr bool hasRowid = true;
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"id", &C::id}, CompanionField<C, QString>{"child_id", &C::childId},
        CompanionField<C, QString>{"daily_log_id", &C::dailyLogId},
        CompanionField<C, QString>{"entry_time", &C::entryTime}, CompanionField<C, QString>{"nappy_type", &C::nappyType},
        CompanionField<C, QString>{"notes", &C::notes}, CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

template<>
struct RowSchema<MilkEntriesCacheData> {
    using R = MilkEntriesCacheData;
    static constexpr const char *tableName = "milk_entries_cache";
    static constexpr const char *rowClass = "MilkEntriesCacheData";
    static constexpr std::array primaryKey{"id"};
    // The default for milk_source is SQL text, which is why it has single quotes inside the C++
    // string: 'unspecified' is a string literal in SQL, whereas the bare word would read as a
    // name. Numeric defaults elsewhere, such as "0", need no inner quotes.
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("daily_log_id", "dailyLogId"), &R::dailyLogId},
        RowField<R, QString>{col::text("entry_time", "entryTime"), &R::entryTime},
        RowField<R, QString>{col::text("milk_type", "milkType"), &R::milkType},
        RowField<R, QString>{col::withDefault(col::text("milk_source", "milkSource"), "'unspecified'"), &R::milkSource},
        RowField<R, std::optional<qint64>>{col::nullable(col::integer("amount_ml", "amountMl")), &R::amountMl},
        RowField<R, std::optional<QString>>{col::nullable(col::text("notes", "notes")), &R::notes},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct CompanionSchema<MilkEntriesCacheCompanion> {
    using C = MilkEntriesCacheCompanion;
    static constexpr const char *companionClass = "MilkEntriesCacheCompanion";
    static constexpr bool hasRowid = true;
    // Lists milk_source as an ordinary settable column: a default in RowSchema does not prevent a
    // companion from giving its own value.
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"id", &C::id}, CompanionField<C, QString>{"child_id", &C::childId},
        CompanionField<C, QString>{"daily_log_id", &C::dailyLogId},
        CompanionField<C, QString>{"entry_time", &C::entryTime}, CompanionField<C, QString>{"milk_type", &C::milkType},
        CompanionField<C, QString>{"milk_source", &C::milkSource}, CompanionField<C, qint64>{"amount_ml", &C::amountMl},
        CompanionField<C, QString>{"notes", &C::notes}, CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

template<>
struct RowSchema<IncidentsCacheData> {
    using R = IncidentsCacheData;
    static constexpr const char *tableName = "incidents_cache";
    static constexpr const char *rowClass = "IncidentsCacheData";
    static constexpr std::array primaryKey{"id"};
    // The boolean default is written as "0" because defaults are SQL text, not C++ values.
    // class_id is wrapped in col::nullable here but not in daily_logs_cache, in line with the two
    // row classes.
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("id", "id"), &R::id},
        RowField<R, QString>{col::text("child_id", "childId"), &R::childId},
        RowField<R, QString>{col::text("school_id", "schoolId"), &R::schoolId},
        RowField<R, std::optional<QString>>{col::nullable(col::text("class_id", "classId")), &R::classId},
        RowField<R, QString>{col::text("severity", "severity"), &R::severity},
        RowField<R, QString>{col::text("occurred_at", "occurredAt"), &R::occurredAt},
        RowField<R, QString>{col::text("description", "description"), &R::description},
        RowField<R, std::optional<QString>>{col::nullable(col::text("body_location", "bodyLocation")),
                                            &R::bodyLocation},
        RowField<R, QString>{col::text("action_taken", "actionTaken"), &R::actionTaken},
        RowField<R, bool>{col::withDefault(col::boolean("first_aid_given", "firstAidGiven"), "0"), &R::firstAidGiven},
        RowField<R, std::optional<QString>>{col::nullable(col::text("witnessed_by", "witnessedBy")), &R::witnessedBy},
        RowField<R, QString>{col::text("reported_by", "reportedBy"), &R::reportedBy},
        RowField<R, std::optional<QString>>{col::nullable(col::text("parent_notified_at", "parentNotifiedAt")),
                                            &R::parentNotifiedAt},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct CompanionSchema<IncidentsCacheCompanion> {
    using C = IncidentsCacheCompanion;
    static constexpr const char *companionClass = "IncidentsCacheCompanion";
    static constexpr bool hasRowid = true;
    // Covers the fourteen declared columns, including those with defaults, so a companion can
    // override first_aid_given or updated_at. The fifteenth member, rowid, is signalled by the
    // flag above.
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"id", &C::id}, CompanionField<C, QString>{"child_id", &C::childId},
        CompanionField<C, QString>{"school_id", &C::schoolId}, CompanionField<C, QString>{"class_id", &C::classId},
        CompanionField<C, QString>{"severity", &C::severity}, CompanionField<C, QString>{"occurred_at", &C::occurredAt},
        CompanionField<C, QString>{"description", &C::description},
        CompanionField<C, QString>{"body_location", &C::bodyLocation},
        CompanionField<C, QString>{"action_taken", &C::actionTaken},
        CompanionField<C, bool>{"first_aid_given", &C::firstAidGiven},
        CompanionField<C, QString>{"witnessed_by", &C::witnessedBy},
        CompanionField<C, QString>{"reported_by", &C::reportedBy},
        CompanionField<C, QString>{"parent_notified_at", &C::parentNotifiedAt},
        CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

template<>
struct RowSchema<EntityCacheData> {
    using R = EntityCacheData;
    static constexpr const char *tableName = "entity_cache";
    static constexpr const char *rowClass = "EntityCacheData";
    // Both columns are needed for uniqueness, and neither is nullable. An upsert that relies on
    // the key has to name the pair, not row_id alone.
    static constexpr std::array primaryKey{"entity_type", "row_id"};
    static constexpr auto fields = std::make_tuple(
        RowField<R, QString>{col::text("entity_type", "entityType"), &R::entityType},
        RowField<R, QString>{col::text("row_id", "rowId"), &R::rowId},
        RowField<R, QString>{col::text("payload_json", "payloadJson"), &R::payloadJson},
        RowField<R, std::optional<QString>>{col::nullable(col::text("scope_key", "scopeKey")), &R::scopeKey},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("updated_at", "updatedAt")), &R::updatedAt});
};

template<>
struct CompanionSchema<EntityCacheCompanion> {
    using C = EntityCacheCompanion;
    static constexpr const char *companionClass = "EntityCacheCompanion";
    static constexpr bool hasRowid = true;
    // Carries the key columns like any others, so their absence from a companion is not visible in
    // its type.
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, QString>{"entity_type", &C::entityType}, CompanionField<C, QString>{"row_id", &C::rowId},
        CompanionField<C, QString>{"payload_json", &C::payloadJson},
        CompanionField<C, QString>{"scope_key", &C::scopeKey}, CompanionField<C, QDateTime>{"updated_at", &C::updatedAt});
};

template<>
struct RowSchema<PendingOperation> {
    using R = PendingOperation;
    static constexpr const char *tableName = "pending_operations";
    static constexpr const char *rowClass = "PendingOperation";
    static constexpr std::array primaryKey{"id"};
    // Position 0 is the single auto-increment key in this header; the other tables use text keys
    // supplied by the writer. The key is id alone, so it does not stop two operations for the same
    // entity and row_id from being queued, and they remain separate rows.
    static constexpr auto fields = std::make_tuple(
        RowField<R, qint64>{col::autoIncrementKey(col::integer("id", "id")), &R::id},
        RowField<R, QDateTime>{col::defaultsToNow(col::dateTime("created_at", "createdAt")), &R::createdAt},
        RowField<R, QString>{col::text("entity", "entity"), &R::entity},
        RowField<R, QString>{col::text("operation", "operation"), &R::operation},
        RowField<R, QString>{col::text("row_id", "rowId"), &R::rowId},
        RowField<R, std::optional<QString>>{col::nullable(col::text("payload_json", "payloadJson")), &R::payloadJson},
        RowField<R, qint64>{col::withDefault(col::integer("attempt_count", "attemptCount"), "0"), &R::attemptCount},
        RowField<R, std::optional<QString>>{col::nullable(col::text("last_error", "lastError")), &R::lastError},
        RowField<R, std::optional<QDateTime>>{col::nullable(col::dateTime("last_attempt_at", "lastAttemptAt")),
                                              &R::lastAttemptAt},
        RowField<R, bool>{col::withDefault(col::boolean("dead_lettered", "deadLettered"), "0"), &R::deadLettered},
        RowField<R, std::optional<QString>>{col::nullable(col::text("user_id", "userId")), &R::userId});
};

template<>
struct CompanionSchema<PendingOperationsCompanion> {
    using C = PendingOperationsCompanion;
    static constexpr const char *companionClass = "PendingOperationsCompanion";
    // False because PendingOperationsCompanion declares no `rowid` member. Setting it to true
    // would promise generic code a member that does not exist.
    static constexpr bool hasRowid = false;
    static constexpr auto fields = std::make_tuple(
        CompanionField<C, qint64>{"id", &C::id}, CompanionField<C, QDateTime>{"created_at", &C::createdAt},
        CompanionField<C, QString>{"entity", &C::entity}, CompanionField<C, QString>{"operation", &C::operation},
        CompanionField<C, QString>{"row_id", &C::rowId}, CompanionField<C, QString>{"payload_json", &C::payloadJson},
        CompanionField<C, qint64>{"attempt_count", &C::attemptCount},
        CompanionField<C, QString>{"last_error", &C::lastError},
        CompanionField<C, QDateTime>{"last_attempt_at", &C::lastAttemptAt},
        CompanionField<C, bool>{"dead_lettered", &C::deadLettered},
        CompanionField<C, QString>{"user_id", &C::userId});
};

} // namespace kestrin::sql

// ---------------------------------------------------------------------------
// Table descriptions, one per table, with a typed column per field.

namespace kestrin {

// Passes itself as the first template argument so that the base knows the concrete table, followed
// by the row class and the companion. The column members are const, which also means that a table
// object cannot be assigned to.
class DailyLogsCacheTable final
    : public sql::TypedTable<DailyLogsCacheTable, DailyLogsCacheData, DailyLogsCacheCompanion> {
public:
    // The base is constructed before these members, so calling its column<N>() in an initialiser
    // is valid. The numbers must follow RowSchema: swapping 7 and 8 would go unnoticed by the
    // types, as arrival_time and arrival_mood are both text, and queries would then use the wrong
    // column.
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> schoolId = column<2>();
    const sql::Column<QString> classId = column<3>();
    const sql::Column<QString> logDate = column<4>();
    // Typed as bool, not std::optional<bool>: the column type names the stored value, and
    // nullability stays in the schema. A query still has to allow for null.
    const sql::Column<bool> isPresent = column<5>();
    const sql::Column<QString> absenceReason = column<6>();
    const sql::Column<QString> arrivalTime = column<7>();
    const sql::Column<QString> arrivalMood = column<8>();
    const sql::Column<QString> departureTime = column<9>();
    const sql::Column<QString> notes = column<10>();
    const sql::Column<QString> mealsJson = column<11>();
    const sql::Column<QString> payloadJson = column<12>();
    const sql::Column<QDateTime> updatedAt = column<13>();
};

// `void` stands where the other tables name their companion, marking this one as having no type to
// write through.
class PottyEntriesCacheTable final : public sql::TypedTable<PottyEntriesCacheTable, PottyEntriesCacheData, void> {
public:
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> dailyLogId = column<2>();
    const sql::Column<QString> entryTime = column<3>();
    const sql::Column<QString> pottyType = column<4>();
    const sql::Column<QString> notes = column<5>();
    const sql::Column<QDateTime> updatedAt = column<6>();
};

class SleepEntriesCacheTable final
    : public sql::TypedTable<SleepEntriesCacheTable, SleepEntriesCacheData, SleepEntriesCacheCompanion> {
public:
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> dailyLogId = column<2>();
    const sql::Column<QString> sleepStart = column<3>();
    // Nullable in the schema although its type matches sleepStart. In SQL, comparing it with a
    // value does not select sleeps without an end; those need an explicit null test.
    const sql::Column<QString> sleepEnd = column<4>();
    const sql::Column<QDateTime> updatedAt = column<5>();
};

class NappyEntriesCacheTable final
    : public sql::TypedTable<NappyEntriesCacheTable, NappyEntriesCacheData, NappyEntriesCacheCompanion> {
public:
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> dailyLogId = column<2>();
    const sql::Column<QString> entryTime = column<3>();
    const sql::Column<QString> nappyType = column<4>();
    // Position 5 is notes here but milk_source in the milk table, so column numbers cannot be
    // copied between tables that look alike.
    const sql::Column<QString> notes = column<5>();
    const sql::Column<QDateTime> updatedAt = column<6>();
};

class MilkEntriesCacheTable final
    : public sql::TypedTable<MilkEntriesCacheTable, MilkEntriesCacheData, MilkEntriesCacheCompanion> {
public:
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> dailyLogId = column<2>();
    const sql::Column<QString> entryTime = column<3>();
    const sql::Column<QString> milkType = column<4>();
    const sql::Column<QString> milkSource = column<5>();
    // An integer column that may be null. SQL's SUM skips nulls, so entries without an amount add
    // nothing to a total but still count as rows.
    const sql::Column<qint64> amountMl = column<6>();
    const sql::Column<QString> notes = column<7>();
    const sql::Column<QDateTime> updatedAt = column<8>();
};

class IncidentsCacheTable final
    : public sql::TypedTable<IncidentsCacheTable, IncidentsCacheData, IncidentsCacheCompanion> {
public:
    const sql::Column<QString> id = column<0>();
    const sql::Column<QString> childId = column<1>();
    const sql::Column<QString> schoolId = column<2>();
    const sql::Column<QString> classId = column<3>();
    const sql::Column<QString> severity = column<4>();
    // A text column, so ordering incidents by it is ordering by string; updatedAt is the date-time
    // column of this table.
    const sql::Column<QString> occurredAt = column<5>();
    const sql::Column<QString> description = column<6>();
    const sql::Column<QString> bodyLocation = column<7>();
    const sql::Column<QString> actionTaken = column<8>();
    const sql::Column<bool> firstAidGiven = column<9>();
    const sql::Column<QString> witnessedBy = column<10>();
    const sql::Column<QString> reportedBy = column<11>();
    const sql::Column<QString> parentNotifiedAt = column<12>();
    const sql::Column<QDateTime> updatedAt = column<13>();
};

class EntityCacheTable final : public sql::TypedTable<EntityCacheTable, EntityCacheData, EntityCacheCompanion> {
public:
    // Use together with rowId to address a single row, since the two form the key.
    const sql::Column<QString> entityType = column<0>();
    const sql::Column<QString> rowId = column<1>();
    const sql::Column<QString> payloadJson = column<2>();
    const sql::Column<QString> scopeKey = column<3>();
    const sql::Column<QDateTime> updatedAt = column<4>();
};

class PendingOperationsTable final
    : public sql::TypedTable<PendingOperationsTable, PendingOperation, PendingOperationsCompanion> {
public:
    // Increasing ids make this a natural column for reading the outbox in the order operations
    // were queued; createdAt can be set by the writer and may tie.
    const sql::Column<qint64> id = column<0>();
    const sql::Column<QDateTime> createdAt = column<1>();
    const sql::Column<QString> entity = column<2>();
    const sql::Column<QString> operation = column<3>();
    const sql::Column<QString> rowId = column<4>();
    const sql::Column<QString> payloadJson = column<5>();
    const sql::Column<qint64> attemptCount = column<6>();
    const sql::Column<QString> lastError = column<7>();
    const sql::Column<QDateTime> lastAttemptAt = column<8>();
    // Not nullable and false by default, so a plain comparison with false finds the operations
    // that are still live, without a null test.
    const sql::Column<bool> deadLettered = column<9>();
    // May be null, and an equality test with a user's id does not match null in SQL. Operations
    // without an owner therefore need their own condition if a query is meant to include them.
    const sql::Column<QString> userId = column<10>();
};

} // namespace kestrin
