/*
 * Answers, in SQL and in C++, what the store's current caller may do with a row. The functions
 * registered on the SQLite connection read the caller from the store; usingFor and checkFor turn a
 * table's policies into a condition text, and the checks below run that text in a SELECT over a
 * row source named t, where a returned row means yes. Because the condition calls back into the
 * registered functions, the caller must be set before a condition is built and stay the same until
 * it has run. An empty condition passes without a query.
 */
#include "rights/row_rights.h"

#include "store.h"

#include <QRegularExpression>

#include <sqlite3.h>

using json = nlohmann::ordered_json;

namespace kestrin::standin::rights {

// The one list behind both is_staff() and staffSchools(): a role missing here is no staff role in
// either. The header's extern declaration gives this const external linkage.
const QStringList kStaffRoles{"super_admin", "admin", "headmaster", "teacher", "temp_teacher"};

namespace {

// Doubles inner quotes to make an SQL identifier: a"b becomes "a""b".
QString quoted(const QString &name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// The caller's active memberships; read again after any change to the store.
const QList<CallerState::Membership> &memberships(Store &store, sqlite3 *db) {
    CallerState &state = store.callerState();
    const std::optional<QString> &user = state.caller.userId;
    if (!user) {
        state.memberships.clear();
        return state.memberships;
    }
    // The count grows with rows written through this connection, so a write to user_roles makes
    // the next call read again. Without writes in between, a policy tested on 500 rows for one
    // user reads the roles at most once.
    const long long changes = sqlite3_total_changes64(db);
    if (state.read && state.readFor == *user && state.readAtChanges == changes) return state.memberships;
    state.memberships.clear();
    sqlite3_stmt *stmt = nullptr;
    static const char sql[] = "SELECT school_id, role FROM user_roles WHERE user_id = ? AND is_active = 1";
    // If this fails, the list stays empty and the role tests answer 0. sqlite3_finalize accepts
    // the null statement.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray id = user->toUtf8();
        sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *school = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            const auto *role = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
            if (school && role) state.memberships.append({QString::fromUtf8(school), QString::fromUtf8(role)});
        }
    }
    sqlite3_finalize(stmt);
    state.read = true;
    state.readFor = *user;
    state.readAtChanges = changes;
    return state.memberships;
}

Store *storeOf(sqlite3_context *ctx) { return static_cast<Store *>(sqlite3_user_data(ctx)); }

QString textArg(sqlite3_value *v) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v))).toLower();
}

void sqlAuthUid(sqlite3_context *ctx, int, sqlite3_value **) {
    const auto &user = storeOf(ctx)->caller().userId;
    if (!user) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray s = user->toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; s is gone when this function returns.
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

void sqlAuthRole(sqlite3_context *ctx, int, sqlite3_value **) {
    const QByteArray s = storeOf(ctx)->caller().role.toUtf8();
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

// is_member(school) / is_staff(school) / has_role(school, roles…): the
// function's user data tells which, through the mode stored beside the store.
enum class Test { Member, Staff, Roles };

// The template argument picks the test at compile time, so the user data can be the plain Store
// pointer that storeOf expects.
template<Test test>
void sqlRoleTest(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // A NULL school gives 0 and not NULL, so a policy that negates the test gets true for such a
    // row.
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString school = textArg(argv[0]);
    QStringList wanted;
    if constexpr (test == Test::Staff) wanted = kStaffRoles;
    if constexpr (test == Test::Roles)
        for (int i = 1; i < argc; ++i) wanted << textArg(argv[i]);
    for (const auto &m : memberships(*storeOf(ctx), sqlite3_context_db_handle(ctx))) {
        if (m.schoolId.compare(school, Qt::CaseInsensitive) != 0) continue;
        // Member accepts whatever role the row holds. For has_role the wanted names were put in
        // lower case by textArg, and the stored role must equal one of them exactly.
        if (test == Test::Member || wanted.contains(m.role)) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// storage_key_of_school(key, school): the key names one picture directly in
// the school's own folder, photos/<school id>/<name>, the name of letters,
// digits, '.', '_' and '-' (no further folders, no query or fragment).
void sqlStorageKeyOfSchool(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const bool ok = storageKeyOfSchool(key, textArg(argv[1]));
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

} // namespace

// With school AB1 the folder is "photos/ab1/", 11 characters, compared without regard to case.
// "photos/AB1/x.png" leaves "x.png", which matches; "photos/ab1/a/b.png" leaves "a/b.png", which
// fails on the slash. The name must start with a letter or digit, so ".." fails too. An empty
// school id is refused, since it would make the folder "photos//".
bool storageKeyOfSchool(const QString &key, const QString &schoolId) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    const QString folder = QStringLiteral("photos/") + schoolId.toLower() + QLatin1Char('/');
    return !schoolId.isEmpty() && key.size() > folder.size() &&
           key.left(folder.size()).compare(folder, Qt::CaseInsensitive) == 0 && name.match(key.mid(folder.size())).hasMatch();
}

void installFunctions(sqlite3 *db, Store *store) {
    // This one depends on its arguments alone and may be marked deterministic. The others depend
    // on the caller, so the flag would let SQLite reuse an outdated answer. They keep the raw
    // store pointer: the store must outlive their use on this connection.
    sqlite3_create_function_v2(db, "storage_key_of_school", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               sqlStorageKeyOfSchool, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "auth_uid", 0, SQLITE_UTF8, store, sqlAuthUid, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "auth_role", 0, SQLITE_UTF8, store, sqlAuthRole, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "is_member", 1, SQLITE_UTF8, store, sqlRoleTest<Test::Member>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "is_staff", 1, SQLITE_UTF8, store, sqlRoleTest<Test::Staff>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "has_role", -1, SQLITE_UTF8, store, sqlRoleTest<Test::Roles>, nullptr, nullptr, nullptr);
}

// The caller's role is settled here, while auth_uid() and the role tests are settled when the
// condition runs. Build the text anew after a change of caller.
QString usingFor(const Store &store, const Table &table, Command command) {
    return usingCondition(store.tableRights(table.name), command, store.caller().role);
}

QString checkFor(const Store &store, const Table &table, Command command) {
    return checkCondition(store.tableRights(table.name), command, store.caller().role);
}

bool rowMeets(Store &store, const Table &table, qint64 rowid, const QString &condition) {
    if (condition.isEmpty()) return true;
    // The brackets matter: policies are joined with OR, and "rowid = ? AND a OR b" would accept
    // other rows that meet b. Both texts go into one arg() call, so a "%1" inside the condition is
    // not replaced.
    const auto rows = store.select(
        QString("SELECT 1 AS ok FROM %1 AS t WHERE t.rowid = ? AND (%2)").arg(quoted(table.name), condition),
        {json(rowid)});
    return !rows.isEmpty();
}

bool recordMeets(Store &store, const Table &table, const json &record, const QString &condition) {
    if (condition.isEmpty()) return true;
    if (!record.is_object()) return false;
    QStringList names, marks;
    QList<json> params;
    try {
        for (const Column &c : table.columns) {
            names << quoted(c.name);
            marks << "?";
            // A column missing from the record counts as null. Names, marks and params grow
            // together, so the values line up with their columns.
            params << store.toStorage(c, record.value(c.name.toStdString(), json()));
        }
    } catch (const StandinError &) {
        return false;
    }
    // Without columns the VALUES list would be empty, which is not valid SQL.
    if (names.isEmpty()) return false;
    const QString sql = QString("WITH t(%1) AS (VALUES (%2)) SELECT 1 AS ok FROM t WHERE (%3)")
                            .arg(names.join(", "), marks.join(", "), condition);
    try {
        return !store.select(sql, params).isEmpty();
    } catch (const SqlError &) {
        // A condition that cannot be evaluated refuses the record. proposedMeets, in contrast,
        // lets the error through to its caller.
        return false;
    }
}

bool proposedMeets(Store &store, const Table &table, const QHash<QString, json> &stored, const QString &condition) {
    if (condition.isEmpty()) return true;
    QStringList names, marks;
    QList<json> params;
    for (const Column &c : table.columns) {
        names << quoted(c.name);
        marks << "?";
        params << stored.value(c.name, json());
    }
    if (names.isEmpty()) return false;
    const QString sql = QString("WITH t(%1) AS (VALUES (%2)) SELECT 1 AS ok FROM t WHERE (%3)")
                            .arg(names.join(", "), marks.join(", "), condition);
    return !store.select(sql, params).isEmpty();
}

bool changedRowMeets(Store &store, const Table &table, qint64 rowid, const QHash<QString, json> &changes,
                     const QString &condition) {
    if (condition.isEmpty()) return true;
    QStringList columns;
    QList<json> values;
    for (const Column &c : table.columns) {
        if (const auto it = changes.constFind(c.name); it != changes.constEnd()) {
            // For columns id and name with only name changed, the list is: src."id" AS "id", ? AS
            // "name". Changes to names the table lacks are ignored.
            columns << "? AS " + quoted(c.name);
            values << *it;
        } else {
            columns << "src." + quoted(c.name) + " AS " + quoted(c.name);
        }
    }
    // Placeholders bind in text order: the changed columns come first in the SELECT list, the
    // rowid last in the WHERE clause.
    values << json(rowid);
    return !store
                .select(QString("WITH t AS (SELECT %1 FROM %2 AS src WHERE src.rowid = ?) SELECT 1 AS ok FROM t WHERE (%3)")
                            .arg(columns.join(", "), quoted(table.name), condition),
                        values)
                .isEmpty();
}

bool mayRead(Store &store, const QString &tableName, const json &record) {
    const Table *table = store.table(tableName);
    if (!table) return false;
    return recordMeets(store, *table, record, usingFor(store, *table, Command::Select));
}

StandinError violation(const Store &store, const Table &table, bool usingExpression) {
    StandinError e;
    e.status = store.caller().signedIn() ? 403 : 401;
    e.code = "42501";
    e.message = usingExpression
                    ? QString("new row violates row-level security policy (USING expression) for table \"%1\"").arg(table.name)
                    : QString("new row violates row-level security policy for table \"%1\"").arg(table.name);
    return e;
}

QStringList rolesIn(Store &store, const QString &schoolId) {
    QStringList out;
    if (!store.caller().userId) return out;
    // Reads the table each time and not the cached memberships.
    for (const auto &row : store.query("SELECT role FROM user_roles WHERE user_id = ? AND school_id = ? AND is_active = 1",
                                       {*store.caller().userId, schoolId}))
        if (row["role"].is_string()) out << QString::fromStdString(row["role"].get<std::string>());
    return out;
}

bool hasRole(Store &store, const QString &schoolId, const QStringList &roles) {
    for (const QString &r : rolesIn(store, schoolId))
        if (roles.contains(r)) return true;
    return false;
}

QStringList staffSchools(Store &store) {
    QStringList out;
    if (!store.caller().userId) return out;
    for (const auto &row : store.query("SELECT school_id, role FROM user_roles WHERE user_id = ? AND is_active = 1",
                                       {*store.caller().userId})) {
        const QString school = QString::fromStdString(row["school_id"].get<std::string>());
        // Someone who is both admin and teacher in a school gets it listed once.
        if (kStaffRoles.contains(QString::fromStdString(row["role"].get<std::string>())) && !out.contains(school))
            out << school;
    }
    return out;
}

} // namespace kestrin::standin::rights
