/*
 * Checks at compile time that the row classes agree with their column declarations, and builds
 * companions for new rows. The insert() functions share one pattern: `rest` arrives by value, the
 * required values are moved into it, and the completed companion is returned for the caller to
 * write.
 */
#include "tables.h"

namespace kestrin {

// Each field's C++ type must agree with its column's declared type and nullability.
static_assert(sql::detail::fieldTypesMatch<DailyLogsCacheData>());
// An assertion covers just the row class it names, so a new table needs its own line here. A
// mismatch then stops the build instead of surfacing when a row is read.
static_assert(sql::detail::fieldTypesMatch<PottyEntriesCacheData>());
static_assert(sql::detail::fieldTypesMatch<SleepEntriesCacheData>());
static_assert(sql::detail::fieldTypesMatch<NappyEntriesCacheData>());
static_assert(sql::detail::fieldTypesMatch<MilkEntriesCacheData>());
static_assert(sql::detail::fieldTypesMatch<IncidentsCacheData>());
static_assert(sql::detail::fieldTypesMatch<EntityCacheData>());
static_assert(sql::detail::fieldTypesMatch<PendingOperation>());

// The named arguments are assigned over `rest`, so they win when both give a value: id "a" with
// rest {.id = "b"} yields id "a". Other members of `rest`, such as sleepEnd or updatedAt, pass
// through unchanged.
SleepEntriesCacheCompanion SleepEntriesCacheCompanion::insert(QString id, QString childId, QString dailyLogId,
                                                              QString sleepStart, SleepEntriesCacheCompanion rest) {
    rest.id = std::move(id);
    rest.childId = std::move(childId);
    rest.dailyLogId = std::move(dailyLogId);
    rest.sleepStart = std::move(sleepStart);
    return rest;
}

NappyEntriesCacheCompanion NappyEntriesCacheCompanion::insert(QString id, QString childId, QString dailyLogId,
                                                              QString entryTime, QString nappyType,
                                                              NappyEntriesCacheCompanion rest) {
    rest.id = std::move(id);
    rest.childId = std::move(childId);
    rest.dailyLogId = std::move(dailyLogId);
    rest.entryTime = std::move(entryTime);
    rest.nappyType = std::move(nappyType);
    return rest;
}

MilkEntriesCacheCompanion MilkEntriesCacheCompanion::insert(QString id, QString childId, QString dailyLogId,
                                                            QString entryTime, QString milkType,
                                                            MilkEntriesCacheCompanion rest) {
    rest.id = std::move(id);
    rest.childId = std::move(childId);
    rest.dailyLogId = std::move(dailyLogId);
    rest.entryTime = std::move(entryTime);
    rest.milkType = std::move(milkType);
    return rest;
}

PendingOperationsCompanion PendingOperationsCompanion::insert(QString entity, QString operation, QString rowId,
                                                              PendingOperationsCompanion rest) {
    rest.entity = std::move(entity);
    rest.operation = std::move(operation);
    rest.rowId = std::move(rowId);
    return rest;
}

} // namespace kestrin
