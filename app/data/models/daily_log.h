#pragma once

// One child's care log of one day and its entries, as the backend's
// `daily_logs` row with the embedded `potty_entries`, `sleep_entries`,
// `nappy_entries` and `milk_entries` rows. Immutable values: build them with
// fromMap, change them with copyWith.

#include "data/models/row_reader.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

enum class ArrivalMood { happy, tired, upset, unwell };
enum class MealStatus { ateWell, ateSome, ateNone };
enum class NappyType { wet, dirty, both, dry };
enum class MilkSource { breast, formula, unspecified };
enum class MilkType { bottle, sippyCup, other };
// A potty visit: "dirty", "dry", or a wee (every other stored word).
enum class PottyType { wee, dirty, dry };

// Stored words and parsers. fromString compares the exact word (case
// matters); an unknown word gives the enumeration's fallback.
struct ArrivalMoodX {
    static std::optional<ArrivalMood> fromString(const std::optional<QString> &word); // unknown: no mood
    static QString value(ArrivalMood mood);
    static QString emoji(ArrivalMood mood);
};
struct MealStatusX {
    static std::optional<MealStatus> fromString(const std::optional<QString> &word); // unknown: no status
    static QString value(MealStatus status);
};
struct NappyTypeX {
    static NappyType fromString(const std::optional<QString> &word); // unknown: wet
    static QString value(NappyType type);
};
struct MilkSourceX {
    static MilkSource fromString(const std::optional<QString> &word); // unknown: unspecified
    static QString value(MilkSource source);
};
struct MilkTypeX {
    static MilkType fromString(const std::optional<QString> &word); // unknown: bottle
    static QString value(MilkType type);
};
struct PottyTypeX {
    static PottyType fromString(const std::optional<QString> &word); // unknown: wee
    static QString value(PottyType type);
};

struct MilkEntry {
    QString id;
    QString childId;
    QString dailyLogId;
    QDateTime entryTime;
    std::optional<qint64> amountMl = std::nullopt;
    MilkType milkType = MilkType::bottle;
    MilkSource milkSource = MilkSource::unspecified;
    std::optional<QString> notes = std::nullopt;

    static MilkEntry fromMap(const nlohmann::ordered_json &row);
    bool operator==(const MilkEntry &) const = default;
};

struct NappyEntry {
    QString id;
    QString childId;
    QString dailyLogId;
    QDateTime entryTime;
    NappyType nappyType = NappyType::wet;
    std::optional<QString> notes = std::nullopt;

    static NappyEntry fromMap(const nlohmann::ordered_json &row);
    bool operator==(const NappyEntry &) const = default;
};

struct SleepEntry {
    QString id;
    QString childId;
    QString dailyLogId;
    QDateTime sleepStart;
    std::optional<QDateTime> sleepEnd = std::nullopt;
    std::optional<QString> notes = std::nullopt;

    static SleepEntry fromMap(const nlohmann::ordered_json &row);
    bool operator==(const SleepEntry &) const = default;
};

struct PottyEntry {
    QString id;
    QString childId;
    QString dailyLogId;
    QDateTime entryTime;
    PottyType pottyType = PottyType::wee;
    std::optional<QString> notes = std::nullopt;

    static PottyEntry fromMap(const nlohmann::ordered_json &row);
    bool operator==(const PottyEntry &) const = default;
};

// The changes of DailyLog::copyWith: each given value replaces the field,
// each left out keeps it (so a copy cannot clear a field).
struct DailyLogChanges {
    std::optional<ArrivalMood> arrivalMood = std::nullopt;
    std::optional<QString> arrivalMoodNotes = std::nullopt;
    std::optional<ArrivalMood> dayMood = std::nullopt;
    std::optional<QString> dayMoodNotes = std::nullopt;
    std::optional<MealStatus> breakfast = std::nullopt;
    std::optional<MealStatus> morningSnack = std::nullopt;
    std::optional<MealStatus> lunch = std::nullopt;
    std::optional<MealStatus> afternoonSnack = std::nullopt;
    std::optional<QString> teacherNote = std::nullopt;
    std::optional<qint64> nappyPees = std::nullopt;
    std::optional<qint64> nappyPoos = std::nullopt;
    std::optional<qint64> pottyPees = std::nullopt;
    std::optional<qint64> pottyPoos = std::nullopt;
    std::optional<qint64> pottyAccidents = std::nullopt;
    std::optional<QString> pottyNotes = std::nullopt;
    std::optional<QString> accidentsNotes = std::nullopt;
    std::optional<bool> sunscreenApplied = std::nullopt;
};

struct DailyLog {
    QString id;
    QString childId;
    QString schoolId;
    std::optional<QString> classId = std::nullopt;
    QDate logDate;
    bool isPresent = true;
    std::optional<QString> absenceReason = std::nullopt;
    std::optional<QDateTime> arrivalTime = std::nullopt;
    std::optional<ArrivalMood> arrivalMood = std::nullopt;
    std::optional<QString> arrivalMoodNotes = std::nullopt;
    std::optional<ArrivalMood> dayMood = std::nullopt;
    std::optional<QString> dayMoodNotes = std::nullopt;
    std::optional<MealStatus> breakfast = std::nullopt;
    std::optional<QString> breakfastNotes = std::nullopt;
    std::optional<MealStatus> morningSnack = std::nullopt;
    std::optional<QString> morningSnackNotes = std::nullopt;
    std::optional<MealStatus> lunch = std::nullopt;
    std::optional<QString> lunchNotes = std::nullopt;
    std::optional<MealStatus> afternoonSnack = std::nullopt;
    std::optional<QString> afternoonSnackNotes = std::nullopt;
    std::optional<QString> teacherNote = std::nullopt;
    std::optional<QString> aiGeneratedMessage = std::nullopt;
    QList<PottyEntry> pottyEntries;
    QList<SleepEntry> sleepEntries;
    QList<NappyEntry> nappyEntries;
    QList<MilkEntry> milkEntries;
    qint64 nappyPees = 0;
    qint64 nappyPoos = 0;
    qint64 pottyPees = 0;
    qint64 pottyPoos = 0;
    qint64 pottyAccidents = 0;
    std::optional<QString> pottyNotes = std::nullopt;
    std::optional<QString> accidentsNotes = std::nullopt;
    bool sunscreenApplied = false;

    // From a `daily_logs` row with its embedded entry lists; throws
    // RecordFormatError when a field is missing or of the wrong type.
    static DailyLog fromMap(const nlohmann::ordered_json &row);
    // The row sent by every upsert of the log (27 keys; no id, no arrival
    // time, no backend message, no entries). Nulls clear their columns.
    nlohmann::ordered_json toUpsertMap() const;
    // A changed copy; the copy is always present.
    DailyLog copyWith(const DailyLogChanges &changes) const;

    bool operator==(const DailyLog &) const = default;
};

// The select that reads a log with its entries.
inline constexpr const char *kDailyLogSelect = "*, potty_entries(*), sleep_entries(*), nappy_entries(*), milk_entries(*)";

} // namespace kestrin
