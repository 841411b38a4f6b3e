#pragma once
// The stand-in's embedded SQLite store: the tables of standin/schema/*.sql,
// a catalog read back from them (columns, types, keys, named foreign keys),
// conversion between SQLite values and the JSON the hosted backend answers,
// and a change feed for realtime.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "rights/row_rights.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin::standin {

// A failure that answers the request: HTTP status, a code (SQLSTATE, PGRST…,
// or an auth error code) and a message.
struct StandinError {
    int status = 500;
    QString code;
    QString message;
    nlohmann::ordered_json details = nullptr;
    nlohmann::ordered_json hint = nullptr;
};

enum class ColumnKind { Text, Integer, Real, Boolean, Json, Uuid, Timestamp, Date };

struct Column {
    QString name;
    QString declaredType;   // as written in the schema, lower case ("timestamptz", "text[]")
    ColumnKind kind = ColumnKind::Text;
    bool notNull = false;
    bool hasDefault = false;
    QString defaultExpr;    // the DEFAULT expression as SQLite keeps it (empty: none)
    bool primaryKey = false;
    // numeric(precision, scale): a value is rounded to `scale` decimals and
    // must then be below 10^(precision - scale) in size (0: unconstrained).
    int numericPrecision = 0;
    int numericScale = 0;
    QString pgTypeName() const; // the hosted database's short type name (uuid, int4, bool, _text…)
};

struct ForeignKey {
    QString name;           // constraint name, e.g. user_roles_school_id_fkey
    QString table;          // the table holding the key
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct UniqueKey {
    QString name;           // e.g. children_pkey, daily_logs_child_id_log_date_key
    QStringList columns;
    bool primary = false;
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<ForeignKey> foreignKeys;   // keys held by this table
    QList<UniqueKey> uniqueKeys;     // primary key first
    const Column *column(const QString &name) const;
    QStringList primaryKey() const;
    bool isUnique(const QStringList &cols) const; // cols (any order) cover exactly a unique key
};

// One row change made through the stand-in, for realtime.
struct RowChange {
    QString table;
    QString type; // INSERT, UPDATE, DELETE
    nlohmann::ordered_json record;     // new row (INSERT/UPDATE)
    nlohmann::ordered_json oldRecord;  // old row (UPDATE/DELETE), all columns
};

// A SQLite failure, with the extended result code.
struct SqlError : std::runtime_error {
    SqlError(int code, const QString &message) : std::runtime_error(message.toStdString()), code(code) {}
    int code;
};

class Store : public QObject {
    Q_OBJECT
public:
    // path empty: in memory. Runs every schema file when the store is new.
    explicit Store(const QString &path = {}, QObject *parent = nullptr);
    ~Store() override;

    bool isNew() const { return m_isNew; }

    // Raw SQL for procedures and seeds; values bound from params. Rows come
    // back as JSON objects, typed by the catalog where a column maps to a table column.
    QList<nlohmann::ordered_json> query(const QString &sql, const QVariantList &params = {});
    void exec(const QString &sql, const QVariantList &params = {});
    void execScript(const QString &sql);
    // Runs more DDL and reads the catalog again (tests add their own tables this way).
    void addSchema(const QString &ddl);

    // Inserts one row (defaults filled, realtime emitted); answers the stored row.
    nlohmann::ordered_json insertRow(const QString &table, const nlohmann::ordered_json &row);

    // The catalog of the public tables.
    const Table *table(const QString &name) const;
    QStringList tableNames() const;

    // Row security of the tables (policies from the schema files).
    const rights::TableRights *tableRights(const QString &name) const;
    // Whom statements run for: the policies' auth_uid() and friends read it.
    const rights::Caller &caller() const { return m_callerState.caller; }
    void setCaller(rights::Caller caller);
    rights::CallerState &callerState() { return m_callerState; }
    long long changeCount() const;

    // Statement helpers with JSON-typed parameters (used by the REST layer).
    QList<nlohmann::ordered_json> select(const QString &sql, const QList<nlohmann::ordered_json> &params,
                                         const Table *typedBy = nullptr, QList<qint64> *rowids = nullptr);
    // Converts a JSON value for storage in a column (throws StandinError 22P02 on a bad value).
    nlohmann::ordered_json toStorage(const Column &col, const nlohmann::ordered_json &value) const;
    nlohmann::ordered_json fromStorage(const Column &col, const nlohmann::ordered_json &stored) const;

    // Transactions; realtime changes are held until the outermost commit.
    void begin();
    void commit();
    void rollback();
    // Hands a change to realtime (held until the outermost commit).
    void recordChange(RowChange change);

    // The audit log. While an audit scope is open (AuditScope: the server
    // opens one for every request, insertRow one for its row), every row
    // that a statement inserts, updates or deletes in an audited table
    // (rows a foreign key's cascade reaches included) leaves its audit_log
    // row in the same transaction, written once the statement is done: the
    // record before and after, for the store's caller. Outside any scope
    // (seeds, a test's raw SQL) nothing is logged.
    void beginAudit() { ++m_auditDepth; }
    void endAudit() { --m_auditDepth; }
    bool auditing() const { return m_auditDepth > 0; }
    // Called by those triggers: a row of `table` was changed (`old`: the row
    // before an update or delete, in the backend's form).
    void noteAuditedRow(const QString &table, const QString &action, qint64 rowid, nlohmann::ordered_json old);

    // A time limit for the statements that follow (an invalid timer: none).
    // A statement still running when it passes is cancelled and answers 57014.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    QDeadlineTimer deadline() const { return m_deadline; }
    bool deadlinePassed() const { return !m_deadline.isForever() && m_deadline.hasExpired(); }
    static StandinError statementTimeout();

    // Read-only statements only (as a read-only transaction): a statement that
    // would write fails, answered as 405 25006 "cannot execute INSERT in a
    // read-only transaction".
    void setReadOnly(bool on);
    bool readOnly() const { return m_readOnly; }

    // The values a row to be inserted would have: the given storage values
    // and every other column's default (NULL without one), by column name.
    QHash<QString, nlohmann::ordered_json> proposedRow(const Table &table,
                                                       const QHash<QString, nlohmann::ordered_json> &given);

    // Maps a SQLite constraint failure on a table to the hosted database's error.
    StandinError translate(const SqlError &e, const Table *table, const nlohmann::ordered_json &row = {}) const;

    static QString nowText();                    // UTC, microseconds: 2025-03-04T09:15:00.123456+00:00
    // `withZone`: timestamptz (answered in UTC) rather than a wall time without offset.
    static QString normaliseTimestamp(const QString &text, bool *ok = nullptr, bool withZone = true);
    static QString newUuid();
    // A new invite code: eight letters and digits that cannot be mistaken for
    // one another, written XXXX-XXXX (also the SQL function gen_invite_code()).
    static QString newInviteCode();
    // An invite code as codes are compared: letters and digits only, in upper case.
    static QString inviteCodeKey(const QString &code);
    static bool isUuid(const QString &text);

signals:
    void changed(const kestrin::standin::RowChange &change);

private:
    void prepareConnection();
    void loadSchema(bool run);
    void loadCatalog();
    // Triggers on the audited tables that note each row a statement changes
    // (temporary: made anew on every start, whatever store file is opened).
    void installAuditTriggers();
    void flushAudit();
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *stmt, int index, const nlohmann::ordered_json &value);

    sqlite3 *m_db = nullptr;
    bool m_isNew = true;
    QHash<QString, Table> m_tables;
    QStringList m_tableOrder;
    int m_txDepth = 0;
    QList<RowChange> m_pending;
    rights::RightsCatalog m_rights;
    rights::CallerState m_callerState;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_readOnly = false;
    // Rows changed in audited tables by the statement under way.
    struct PendingAudit {
        QString table;
        QString action;        // INSERT, UPDATE, DELETE
        qint64 rowid = 0;
        nlohmann::ordered_json old; // the row before an update or delete
    };
    QList<PendingAudit> m_auditPending;
    int m_auditDepth = 0;
    bool m_auditFlushing = false;
};

// Logs the writes to audited tables made in a scope (scopes nest).
class AuditScope {
public:
    explicit AuditScope(Store &store) : m_store(store) { store.beginAudit(); }
    ~AuditScope() { m_store.endAudit(); }
    AuditScope(const AuditScope &) = delete;
    AuditScope &operator=(const AuditScope &) = delete;

private:
    Store &m_store;
};

// Read-only statements for a scope; the previous mode returns at its end.
class ReadOnlyScope {
public:
    explicit ReadOnlyScope(Store &store, bool on = true) : m_store(store), m_previous(store.readOnly()) {
        store.setReadOnly(on);
    }
    ~ReadOnlyScope() { m_store.setReadOnly(m_previous); }
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

private:
    Store &m_store;
    bool m_previous;
};

// Sets a time limit on the store for a scope; the previous one returns at its end.
class DeadlineScope {
public:
    DeadlineScope(Store &store, QDeadlineTimer deadline) : m_store(store), m_previous(store.deadline()) {
        store.setDeadline(deadline);
    }
    ~DeadlineScope() { m_store.setDeadline(m_previous); }
    DeadlineScope(const DeadlineScope &) = delete;
    DeadlineScope &operator=(const DeadlineScope &) = delete;

private:
    Store &m_store;
    QDeadlineTimer m_previous;
};

// Runs what follows for a caller; the previous caller returns at the end of the scope.
class CallerScope {
public:
    CallerScope(Store &store, rights::Caller caller) : m_store(store), m_previous(store.caller()) {
        store.setCaller(std::move(caller));
    }
    ~CallerScope() { m_store.setCaller(m_previous); }
    CallerScope(const CallerScope &) = delete;
    CallerScope &operator=(const CallerScope &) = delete;

private:
    Store &m_store;
    rights::Caller m_previous;
};

ColumnKind kindForDeclaredType(const QString &declared);
nlohmann::ordered_json variantToJson(const QVariant &v);

} // namespace kestrin::standin
