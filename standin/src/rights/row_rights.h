#pragma once
// Row rights at work: who the store runs for, the SQL functions that the
// policies of rights/row_policy.h call, and the checks that the REST
// interface, the realtime hub, procedures and functions make with them.
//
//   auth_uid()                   the caller's user id, or NULL without a user
//   auth_role()                  'authenticated' or 'anon'
//   is_member(school)            the caller holds an active role of any kind there
//   is_staff(school)             … an active staff role (any role but parent)
//   has_role(school, r1, r2, …)  … an active role among r1, r2, …
//   storage_key_of_school(key, school)  the key lies in the school's folder photos/<school>/

#include "rights/row_policy.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct sqlite3;

namespace kestrin::standin {

class Store;
struct Table;
struct StandinError;

namespace rights {

struct Caller {
    std::optional<QString> userId;
    QString role = QStringLiteral("anon");
    bool signedIn() const { return userId.has_value(); }
};

// What the functions need between statements: the caller and their active
// memberships, read again whenever the store has changed.
struct CallerState {
    Caller caller;
    struct Membership {
        QString schoolId;
        QString role;
    };
    QList<Membership> memberships;
    QString readFor;
    long long readAtChanges = -1;
    bool read = false;
};

void installFunctions(sqlite3 *db, Store *store);

// The condition a command's rows must meet for the store's current caller
// (empty: the table has no row security).
QString usingFor(const Store &store, const Table &table, Command command);
QString checkFor(const Store &store, const Table &table, Command command);

// Whether the stored row `rowid` of `table` meets `condition` (an empty condition always holds).
bool rowMeets(Store &store, const Table &table, qint64 rowid, const QString &condition);
// Whether a row given as JSON (the backend's form) meets `condition`.
bool recordMeets(Store &store, const Table &table, const nlohmann::ordered_json &record, const QString &condition);
// Whether a row about to be written, given as storage values by column name
// (Store::proposedRow), meets `condition`.
bool proposedMeets(Store &store, const Table &table, const QHash<QString, nlohmann::ordered_json> &stored,
                   const QString &condition);
// Whether the stored row `rowid` of `table`, with the given columns changed
// (storage values by column name), would meet `condition`: an update's new
// row checked before it is written, as the hosted database checks it (the
// condition's subqueries still see the row as stored).
bool changedRowMeets(Store &store, const Table &table, qint64 rowid, const QHash<QString, nlohmann::ordered_json> &changes,
                     const QString &condition);
// Whether a storage key names a picture in a school's own folder: photos/<school id>/<name>.
bool storageKeyOfSchool(const QString &key, const QString &schoolId);
// Whether the current caller may read that row.
bool mayRead(Store &store, const QString &table, const nlohmann::ordered_json &record);

// The refusal of a written row, as the hosted backend answers it: 42501,
// 401 without a user and 403 with one.
StandinError violation(const Store &store, const Table &table, bool usingExpression = false);

// For procedures and functions: the caller's active roles in a school.
QStringList rolesIn(Store &store, const QString &schoolId);
bool hasRole(Store &store, const QString &schoolId, const QStringList &roles);
QStringList staffSchools(Store &store);

extern const QStringList kStaffRoles;   // every role but parent

} // namespace rights
} // namespace kestrin::standin
