/*
 * Keeps the backend's tables in one SQLite connection and passes rows in and out as JSON. Opening
 * a store registers the SQL functions, runs the schema files when the database is new, builds a
 * catalog of tables, keys and relationships, and sets up the audit triggers; each step relies on
 * the one before. Row-returning statements go through select, which binds JSON, converts results
 * by column kind and then writes the audit rows the triggers asked for. Failures leave it as
 * SqlError, and translate turns those into the codes and texts a PostgreSQL client expects. Row
 * changes recorded inside nested savepoints are held back until the outermost one is committed.
 */
#include "store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QUuid>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <cmath>

using json = nlohmann::ordered_json;

namespace kestrin::standin {

namespace {

// Gives declared types one spelling, so that later code can compare them with plain equality:
// "DOUBLE   Precision " becomes "double precision". loadCatalog keeps the result in
// Column::declaredType.
QString normaliseType(QString t) {
    return t.trimmed().toLower().simplified();
}

// SQLITE_TRANSIENT makes SQLite copy the text at once. The buffer is a local that dies on return,
// so the other SQL functions here that return text pass the same flag.
void sqlNow(sqlite3_context *ctx, int, sqlite3_value **) {
    const QByteArray s = Store::nowText().toUtf8();
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

// Latin-1 loses nothing here, since newInviteCode builds its codes from ASCII letters, digits and
// a dash.
void sqlInviteCode(sqlite3_context *ctx, int, sqlite3_value **) {
    const QByteArray code = Store::newInviteCode().toLatin1();
    sqlite3_result_text(ctx, code.constData(), int(code.size()), SQLITE_TRANSIENT);
}

// invite_code_key(code): the code as codes are compared (letters and digits, upper case).
void sqlInviteCodeKey(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // A missing code has no key. Without this branch it would become empty text, and two rows
    // without a code would compare as equal.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Latin-1 is enough because inviteCodeKey keeps ASCII characters only.
    const QByteArray key =
        Store::inviteCodeKey(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])))).toLatin1();
    sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

void sqlUuid(sqlite3_context *ctx, int, sqlite3_value **) {
    const QByteArray s = Store::newUuid().toUtf8();
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

// Unicode-aware lower(), so ilike folds more than ASCII.
void sqlLower(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // NULL stays NULL, as with the built-in lower() that this function replaces on the connection.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray s = QString::fromUtf8(text).toLower().toUtf8();
    sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

// regexp(pattern, value) for "value REGEXP pattern"; the user-data flag makes it case-insensitive.
void sqlRegexp(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // NULL on either side gives NULL, so a WHERE clause drops the row whether or not the match is
    // negated.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only whether the pointer is set counts. prepareConnection passes an address for iregexp and
    // none for regexp, so one function serves both names.
    const bool insensitive = sqlite3_user_data(ctx) != nullptr;
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    QRegularExpression re(pattern, insensitive ? QRegularExpression::CaseInsensitiveOption
                                               : QRegularExpression::NoPatternOption);
    // An invalid pattern fails the whole statement; select then throws it as an SqlError instead
    // of returning rows that merely did not match.
    if (!re.isValid()) {
        sqlite3_result_error(ctx, "invalid regular expression", -1);
        return;
    }
    // The match is not anchored: the pattern "an" finds "Hanna" unless it carries ^ or $ itself.
    sqlite3_result_int(ctx, re.match(value).hasMatch() ? 1 : 0);
}

// audit_on(): whether writes to the audited tables are logged now.
void sqlAuditOn(sqlite3_context *ctx, int, sqlite3_value **) {
    // Asked by the WHEN clause of the audit triggers for each changed row, so auditing can be
    // switched on and off without creating or dropping triggers.
    sqlite3_result_int(ctx, static_cast<Store *>(sqlite3_user_data(ctx))->auditing() ? 1 : 0);
}

// audit_note(table, action, rowid, old columns…): the audit triggers note a
// changed row; for an update or delete the old row's columns follow in table order.
void sqlAuditNote(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // The result is set first so that the early returns below also leave a defined value; the
    // trigger's SELECT discards it anyway.
    sqlite3_result_null(ctx);
    auto *store = static_cast<Store *>(sqlite3_user_data(ctx));
    if (argc < 3 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) return;
    const QString tableName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString action = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    // The column names and kinds come from the catalog, so a table it does not know cannot be
    // noted.
    const Table *table = store->table(tableName);
    if (!table) return;
    json old;
    // An insert trigger passes just three arguments, which leaves the old row as JSON null.
    // Updates and deletes pass the old columns as well.
    if (argc > 3) {
        old = json::object();
        // Argument 3 is column 0, argument 4 is column 1, and so on. This holds because
        // installAuditTriggers lists the columns from the same catalog, which is why the triggers
        // must be rebuilt whenever the catalog is reloaded.
        for (int i = 3; i < argc && i - 3 < table->columns.size(); ++i) {
            const Column &col = table->columns[i - 3];
            sqlite3_value *v = argv[i];
            json raw;
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: raw = qint64(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: raw = sqlite3_value_double(v); break;
            case SQLITE_NULL: raw = nullptr; break;
            default:
                raw = std::string(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            }
            // Converted just as select converts, so that the old and new copies in the log have
            // the same form.
            old[col.name.toStdString()] = store->fromStorage(col, raw);
        }
    }
    // The row is only remembered here. The triggering statement is still running, so flushAudit
    // does the reading and writing once it has finished.
    store->noteAuditedRow(tableName, action, sqlite3_value_int64(argv[2]), std::move(old));
}

// Inner quotes are doubled before the outer ones are added: a"b becomes "a""b". Table and column
// names cannot be bound as parameters, so they go through here when SQL is put together.
QString quoteIdent(const QString &name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// The error of a statement that would write in read-only mode, named by its
// command as the hosted database names it.
SqlError readOnlyError(int code, const QString &sql) {
    // The word boundaries keep column names from being taken for commands: "updated_at" does not
    // match UPDATE. The first match in the text gives the verb.
    static const QRegularExpression command(QStringLiteral("\\b(INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = command.match(sql);
    const QString verb = m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("a write");
    // PostgreSQL has no REPLACE command, so that verb is reported as INSERT.
    return SqlError(code, QStringLiteral("cannot execute %1 in a read-only transaction").arg(verb == "REPLACE" ? "INSERT" : verb));
}

} // namespace

// Maps a declared type to PostgreSQL's internal type name. An array is named after its element
// with an underscore in front, found by calling this again on a copy without the brackets:
// "integer[]" becomes "_int4".
QString Column::pgTypeName() const {
    const QString t = declaredType;
    if (t.endsWith("[]")) {
        Column inner = *this;
        inner.declaredType = t.left(t.size() - 2);
        return '_' + inner.pgTypeName();
    }
    if (t == "integer" || t == "int" || t == "int4" || t == "serial") return "int4";
    if (t == "bigint" || t == "int8" || t == "bigserial") return "int8";
    if (t == "smallint" || t == "int2") return "int2";
    if (t == "boolean" || t == "bool") return "bool";
    if (t == "double precision" || t == "float8") return "float8";
    if (t == "real" || t == "float4") return "float4";
    // Matched by prefix because the declaration may carry a size, as in "numeric(10,2)".
    if (t.startsWith("numeric") || t.startsWith("decimal")) return "numeric";
    // Must come before the prefix test on the next line, which would otherwise report a zoned
    // timestamp as a plain one.
    if (t == "timestamptz" || t == "timestamp with time zone") return "timestamptz";
    if (t.startsWith("timestamp")) return "timestamp";
    if (t.startsWith("varchar") || t.startsWith("character varying")) return "varchar";
    return t; // uuid, text, date, jsonb, json, time…
}

// Picks how a column's values are converted between JSON and SQLite. The array test comes first so
// that "integer[]" is kept as JSON text and not taken for an integer by the prefix test below.
ColumnKind kindForDeclaredType(const QString &declared) {
    const QString t = normaliseType(declared);
    if (t.endsWith("[]") || t.contains("json")) return ColumnKind::Json;
    if (t.startsWith("bool")) return ColumnKind::Boolean;
    if (t == "uuid") return ColumnKind::Uuid;
    if (t.startsWith("timestamp")) return ColumnKind::Timestamp;
    if (t == "date") return ColumnKind::Date;
    if (t == "integer" || t == "int" || t.startsWith("int") || t == "bigint" || t == "smallint" || t.endsWith("serial"))
        return ColumnKind::Integer;
    if (t.startsWith("numeric") || t.startsWith("decimal") || t == "real" || t.startsWith("double") || t.startsWith("float"))
        return ColumnKind::Real;
    // Whatever was not recognised is handled as text, for example "varchar(20)".
    return ColumnKind::Text;
}

// Turns a bound parameter into the JSON form that bind understands. An invalid QVariant, such as
// the one flushAudit passes for a missing record id, becomes null and so SQL NULL.
json variantToJson(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QByteArray: return v.toByteArray().toStdString();
    default: return v.toString().toStdString();
    }
}

// The name must match exactly, including its case. The pointer leads into this table's own list,
// so it lasts no longer than the Table does.
const Column *Table::column(const QString &n) const {
    for (const Column &c : columns)
        if (c.name == n) return &c;
    return nullptr;
}

// The columns come in key order, which can differ from table order because loadCatalog sorts them
// by their place in the key. A table without a primary key gives an empty list.
QStringList Table::primaryKey() const {
    for (const UniqueKey &k : uniqueKeys)
        if (k.primary) return k.columns;
    return {};
}

// Compares the columns as a set by sorting copies of both lists: asking for (b, a) finds a key on
// (a, b). A larger set that merely contains a key does not count.
bool Table::isUnique(const QStringList &cols) const {
    QStringList want = cols;
    want.sort();
    for (const UniqueKey &k : uniqueKeys) {
        QStringList have = k.columns;
        have.sort();
        if (have == want) return true;
    }
    return false;
}

// The order of the steps matters. Column defaults in the schema can call the functions
// prepareConnection registers, the catalog reads the tables the schema made, and the audit
// triggers are written from the catalog's columns.
Store::Store(const QString &path, QObject *parent) : QObject(parent) {
    // An empty path opens a private in-memory database that disappears with the connection.
    const QByteArray p = path.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw SqlError(sqlite3_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_extended_result_codes(m_db, 1);
    prepareConnection();
    // Counts the ordinary tables, leaving out SQLite's own and those starting with an underscore,
    // such as _auth_users. The underscore has to be escaped: unescaped it stands for any
    // character, and the last pattern would then exclude every table.
    const auto existing = query("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE '\\_%' ESCAPE '\\'");
    m_isNew = existing.isEmpty() || existing.first()["n"].get<qint64>() == 0;
    loadSchema(m_isNew);
    loadCatalog();
    installAuditTriggers();
}

Store::~Store() {
    // The v2 form may be called even while a statement is still open; SQLite then frees the
    // connection once the last one is finalised. The temporary audit triggers go with it.
    if (m_db) sqlite3_close_v2(m_db);
}

// SQL functions belong to the connection and are not saved in the database file, so they are
// registered on every open. SQLITE_DETERMINISTIC is given only where the result depends on the
// arguments alone; now, gen_random_uuid and gen_invite_code must lack it, since SQLite could
// otherwise reuse one result for several calls.
void Store::prepareConnection() {
    sqlite3_create_function_v2(m_db, "now", 0, SQLITE_UTF8, nullptr, sqlNow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "gen_random_uuid", 0, SQLITE_UTF8, nullptr, sqlUuid, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "gen_invite_code", 0, SQLITE_UTF8, nullptr, sqlInviteCode, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "invite_code_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlInviteCodeKey,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlLower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlRegexp, nullptr, nullptr, nullptr);
    // SQLite keeps this address for as long as the function is registered, so the flag has to be
    // static. Its value is not read.
    static int insensitiveFlag = 1;
    sqlite3_create_function_v2(m_db, "iregexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &insensitiveFlag, sqlRegexp,
                               nullptr, nullptr, nullptr);
    rights::installFunctions(m_db, this);
    sqlite3_create_function_v2(m_db, "audit_on", 0, SQLITE_UTF8, this, sqlAuditOn, nullptr, nullptr, nullptr);
    // The count -1 accepts any number of arguments, because the triggers pass one value per column
    // and tables differ in width.
    sqlite3_create_function_v2(m_db, "audit_note", -1, SQLITE_UTF8, this, sqlAuditNote, nullptr, nullptr, nullptr);
    // A statement that outlives the request's time limit is cancelled.
    sqlite3_progress_handler(
        m_db, 2000, [](void *self) -> int { return static_cast<Store *>(self)->deadlinePassed() ? 1 : 0; }, this);
    execScript("PRAGMA foreign_keys = ON; PRAGMA case_sensitive_like = ON;");
}

// The policies are read from the schema files on every start; the tables
// themselves are made only in a new store.
void Store::loadSchema(bool run) {
    QDir dir(":/kestrin_standin/schema");
    // Sorted by name, so a file can build on tables made by the files that sort before it.
    QStringList files = dir.entryList({"*.sql"}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) throw SqlError(SQLITE_CANTOPEN, "cannot read schema file " + f);
        QString script;
        try {
            // takePolicies fills m_rights and hands back the script that is left for SQLite to
            // run. It has to be called even when the tables exist already, because the rights live
            // in memory only.
            script = rights::takePolicies(QString::fromUtf8(file.readAll()), m_rights);
        } catch (const rights::PolicySyntaxError &e) {
            // The file name is put in front, since the parser's or SQLite's message alone would
            // not tell which script failed.
            throw SqlError(SQLITE_ERROR, f + ": " + QString::fromUtf8(e.what()));
        }
        if (!run) continue;
        try {
            execScript(script);
        } catch (const SqlError &e) {
            throw SqlError(e.code, f + ": " + QString::fromUtf8(e.what()));
        }
    }
}

void Store::loadCatalog() {
    m_tables.clear();
    m_tableOrder.clear();
    // Ordering by rowid lists the tables as they were created; tableNames and the search in
    // translate follow this order.
    const auto tables = query("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY rowid");
    static const QRegularExpression fkRe(
        R"re(CONSTRAINT\s+"?(\w+)"?\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*REFERENCES\s+"?(\w+)"?)re",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ukRe(R"re(CONSTRAINT\s+"?(\w+)"?\s+(UNIQUE|PRIMARY\s+KEY)\s*\(([^)]*)\))re",
                                         QRegularExpression::CaseInsensitiveOption);
    // Brings a column list from the DDL into a form that can serve as a lookup key: "a" , b
    // becomes a,b.
    auto colsKey = [](const QString &list) {
        QStringList cols;
        for (QString c : list.split(',')) cols << c.trimmed().remove('"');
        return cols.join(',');
    };
    // Collected here and added at the end, when it is known whether both tables exist and after
    // the enforced keys have been put in order.
    QList<ForeignKey> declaredRelationships;
    for (const json &t : tables) {
        Table table;
        table.name = QString::fromStdString(t["name"].get<std::string>());
        const QString ddl = QString::fromStdString(t["sql"].get<std::string>());
        const QString qt = quoteIdent(table.name);

        // Pairs of the place in the primary key, counted from 1, and the column name.
        QList<QPair<int, QString>> pk;
        for (const json &c : query("PRAGMA table_info(" + qt + ")")) {
            Column col;
            col.name = QString::fromStdString(c["name"].get<std::string>());
            col.declaredType = normaliseType(QString::fromStdString(c["type"].get<std::string>()));
            col.kind = kindForDeclaredType(col.declaredType);
            // Reads the size of a numeric type: "numeric(10,2)" gives precision 10 and scale 2,
            // "numeric(10)" gives scale 0. A plain "numeric" does not match and leaves both fields
            // as they were initialised.
            static const QRegularExpression typmod(QStringLiteral(R"(^(?:numeric|decimal)\s*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\)$)"));
            if (const auto m = typmod.match(col.declaredType); m.hasMatch()) {
                col.numericPrecision = m.captured(1).toInt();
                col.numericScale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
            }
            col.notNull = c["notnull"].get<qint64>() != 0;
            // SQLite reports the default as the text of its SQL expression, or NULL when the
            // column has none. proposedRow later evaluates that text.
            col.hasDefault = !c["dflt_value"].is_null();
            if (col.hasDefault) col.defaultExpr = QString::fromStdString(c["dflt_value"].get<std::string>());
            // Zero for a column outside the primary key, otherwise its place in the key starting
            // at 1.
            const qint64 pkIndex = c["pk"].get<qint64>();
            col.primaryKey = pkIndex > 0;
            if (pkIndex > 0) pk.append({int(pkIndex), col.name});
            table.columns.append(col);
        }
        // table_info lists columns in table order, so for PRIMARY KEY (b, a) on a table declared
        // as a, b the key order has to be restored here.
        std::sort(pk.begin(), pk.end());

        QHash<QString, QString> fkNames, ukNames;
        for (auto it = fkRe.globalMatch(ddl); it.hasNext();) {
            auto m = it.next();
            // The key joins the columns and the target, for example "child_id->children". The
            // target is in lower case so that the lookup below does not depend on how it was
            // written.
            fkNames.insert(colsKey(m.captured(2)) + "->" + m.captured(3).toLower(), m.captured(1));
        }
        for (auto it = ukRe.globalMatch(ddl); it.hasNext();) {
            auto m = it.next();
            QStringList cols = colsKey(m.captured(3)).split(',');
            // Sorted here and again at each lookup, so a constraint is found whatever order its
            // columns come in.
            cols.sort();
            ukNames.insert(cols.join(','), m.captured(1));
        }

        // The primary key is taken from table_info, since SQLite makes no separate index for an
        // INTEGER PRIMARY KEY. Without a declared name it gets PostgreSQL's usual one, the table
        // name followed by _pkey.
        if (!pk.isEmpty()) {
            UniqueKey key;
            key.primary = true;
            for (const auto &p : pk) key.columns << p.second;
            QStringList sorted = key.columns;
            sorted.sort();
            key.name = ukNames.value(sorted.join(','), table.name + "_pkey");
            table.uniqueKeys.append(key);
        }
        for (const json &idx : query("PRAGMA index_list(" + qt + ")")) {
            if (idx["unique"].get<qint64>() == 0) continue;
            const QString origin = QString::fromStdString(idx["origin"].get<std::string>());
            // Already added above; keeping it would list the primary key twice.
            if (origin == "pk") continue;
            const QString idxName = QString::fromStdString(idx["name"].get<std::string>());
            // A partial index is unique only among the rows its condition covers, so it does not
            // make its columns a key of the table.
            if (idx.contains("partial") && idx["partial"].get<qint64>() != 0) continue;
            UniqueKey key;
            for (const json &ic : query("PRAGMA index_info(" + quoteIdent(idxName) + ")"))
                if (!ic["name"].is_null()) key.columns << QString::fromStdString(ic["name"].get<std::string>());
            QStringList sorted = key.columns;
            sorted.sort();
            // Origin "c" is a CREATE UNIQUE INDEX and has a name of its own. An index made for a
            // UNIQUE constraint has a name generated by SQLite, so the declared name is used
            // instead, or one in PostgreSQL's pattern: columns a and b of table t give t_a_b_key.
            if (origin == "c") key.name = idxName;
            else key.name = ukNames.value(sorted.join(','), table.name + '_' + key.columns.join('_') + "_key");
            table.uniqueKeys.append(key);
        }

        QMap<qint64, ForeignKey> fks;
        for (const json &f : query("PRAGMA foreign_key_list(" + qt + ")")) {
            ForeignKey &fk = fks[f["id"].get<qint64>()];
            fk.table = table.name;
            fk.refTable = QString::fromStdString(f["table"].get<std::string>());
            fk.columns << QString::fromStdString(f["from"].get<std::string>());
            // NULL when the REFERENCES clause names no columns. They are filled in further down,
            // once the referenced table is sure to be in the catalog.
            if (!f["to"].is_null()) fk.refColumns << QString::fromStdString(f["to"].get<std::string>());
        }
        for (ForeignKey fk : fks) {
            // Without a declared name the key is named in PostgreSQL's pattern: column a of table
            // t gives t_a_fkey.
            fk.name = fkNames.value(fk.columns.join(',') + "->" + fk.refTable.toLower(),
                                    table.name + '_' + fk.columns.join('_') + "_fkey");
            table.foreignKeys.append(fk);
        }
        // Relationships the hosted database has as a foreign key but that the
        // stand-in does not enforce (its sign-up makes no profile row), written
        // in the table's DDL as a comment line:
        //   -- relationship <name> (<column>) REFERENCES <table> (<column>)
        static const QRegularExpression relRe(
            R"re(--\s*relationship\s+(\w+)\s*\((\w+)\)\s*REFERENCES\s+(\w+)\s*\((\w+)\))re",
            QRegularExpression::CaseInsensitiveOption);
        // This works because SQLite stores the CREATE TABLE text as written, with the comments
        // inside it.
        for (auto it = relRe.globalMatch(ddl); it.hasNext();) {
            auto m = it.next();
            ForeignKey fk;
            fk.name = m.captured(1);
            fk.table = table.name;
            fk.columns << m.captured(2);
            fk.refTable = m.captured(3);
            fk.refColumns << m.captured(4);
            declaredRelationships << fk;
        }
        m_tableOrder << table.name;
        m_tables.insert(table.name, table);
    }
    // Foreign keys without target columns point at the referenced table's primary key.
    for (auto &t : m_tables)
        for (ForeignKey &fk : t.foreignKeys)
            if (fk.refColumns.isEmpty() && m_tables.contains(fk.refTable)) fk.refColumns = m_tables[fk.refTable].primaryKey();
    // SQLite reports the referenced table as written; keep the catalog's spelling.
    for (auto &t : m_tables)
        for (ForeignKey &fk : t.foreignKeys)
            for (const QString &n : m_tableOrder)
                if (n.compare(fk.refTable, Qt::CaseInsensitive) == 0) fk.refTable = n;
    // Our insertion order via QMap above is by constraint id, which SQLite numbers in reverse.
    for (auto &t : m_tables) std::reverse(t.foreignKeys.begin(), t.foreignKeys.end());
    // Added after the reversal, so these stand behind the enforced keys and translate tries the
    // enforced ones first. A relationship is left out when either table is not in the catalog
    // under exactly that name.
    for (const ForeignKey &fk : declaredRelationships)
        if (m_tables.contains(fk.table) && m_tables.contains(fk.refTable)) m_tables[fk.table].foreignKeys.append(fk);
}

// Returns nullptr for an unknown name. The pointer is good until loadCatalog runs again, which
// addSchema causes.
const Table *Store::table(const QString &name) const {
    auto it = m_tables.constFind(name);
    return it == m_tables.constEnd() ? nullptr : &*it;
}

QStringList Store::tableNames() const { return m_tableOrder; }

// Compiles the first statement in the text and ignores anything after it; execScript is the way to
// run several. The caller owns the result and must finalise it.
sqlite3_stmt *Store::prepare(const QString &sql) {
    sqlite3_stmt *stmt = nullptr;
    const QByteArray s = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &stmt, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        // The low byte of an extended code is the primary one: SQLITE_READONLY_RECOVERY is 264,
        // and 264 & 0xff is 8, which is SQLITE_READONLY. Comparing the low byte catches all of its
        // variants.
        if ((code & 0xff) == SQLITE_READONLY) throw readOnlyError(code, sql);
        throw SqlError(code, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return stmt;
}

// Parameter numbers start at 1. SQLite has no boolean type, so true and false are bound as 1 and
// 0.
void Store::bind(sqlite3_stmt *stmt, int index, const json &value) {
    if (value.is_null()) sqlite3_bind_null(stmt, index);
    else if (value.is_boolean()) sqlite3_bind_int(stmt, index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer()) sqlite3_bind_int64(stmt, index, value.get<qint64>());
    else if (value.is_number_float()) sqlite3_bind_double(stmt, index, value.get<double>());
    else if (value.is_string()) {
        const std::string &s = value.get_ref<const std::string &>();
        sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
    } else {
        // Arrays and objects are stored as their JSON text, which fromStorage parses again for
        // columns of kind Json. The text is a local here, so SQLite has to copy it.
        const std::string s = value.dump();
        sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
}

// Runs one statement to its end and returns its rows as objects keyed by result column name. With
// typedBy, values are converted by that table's column of the same name; without it, by the column
// SQLite says the value came from. Failures are thrown as SqlError once the statement has been
// finalised.
QList<json> Store::select(const QString &sql, const QList<json> &params, const Table *typedBy, QList<qint64> *rowids) {
    // Many short statements (a write of many rows) are held to the time limit too.
    if (deadlinePassed()) throw SqlError(SQLITE_INTERRUPT, QStringLiteral("interrupted"));
    // Rows the statement changes in audited tables are noted by the audit
    // triggers; a failed statement changed none of them.
    const qsizetype auditNoted = m_auditPending.size();
    sqlite3_stmt *stmt = prepare(sql);
    for (int i = 0; i < params.size(); ++i) bind(stmt, i + 1, params[i]);
    QList<json> rows;
    int rc;
    const int n = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        json row = json::object();
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            json v;
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: v = qint64(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(stmt, i); break;
            case SQLITE_NULL: v = nullptr; break;
            default:
                // The byte count is passed along so that text with a zero byte in it is not cut
                // short.
                v = std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
            }
            // A reserved name: insertRow asks for the rowid under it, and the value goes into the
            // separate list so that it does not show up as a column of the row.
            if (name == "__rowid") {
                if (rowids) rowids->append(v.get<qint64>());
                continue;
            }
            const Table *t = typedBy;
            QString colName = name;
            // An alias keeps its own name in the result but is converted as its source column: a
            // boolean selected AS x arrives under "x" as true, not 1. An expression such as
            // count(*) has no source column and is returned as SQLite gives it.
            if (!t) {
                const char *tn = sqlite3_column_table_name(stmt, i);
                const char *on = sqlite3_column_origin_name(stmt, i);
                if (tn && on) {
                    t = table(QString::fromUtf8(tn));
                    colName = QString::fromUtf8(on);
                }
            }
            const Column *col = t ? t->column(colName) : nullptr;
            row[name.toStdString()] = col ? fromStorage(*col, v) : v;
        }
        rows.append(std::move(row));
    }
    // The code and message are copied before finalising, because later calls on the connection can
    // overwrite them.
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(m_db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        // Drops the notes this statement added and keeps older ones. The minimum ensures that
        // resize can only shorten the list.
        m_auditPending.resize(std::min(m_auditPending.size(), auditNoted));
        if ((code & 0xff) == SQLITE_READONLY) throw readOnlyError(code, sql);
        throw SqlError(code, msg);
    }
    sqlite3_finalize(stmt);
    // Comes after the statement is finalised, since flushAudit runs statements of its own. Those
    // pass through here too, and the flag set in flushAudit makes the inner call return at once.
    flushAudit();
    return rows;
}

// No table is given for the conversion, so result columns are typed by the source SQLite reports
// for them.
QList<json> Store::query(const QString &sql, const QVariantList &params) {
    QList<json> p;
    for (const QVariant &v : params) p.append(variantToJson(v));
    return select(sql, p);
}

void Store::exec(const QString &sql, const QVariantList &params) { query(sql, params); }

// Runs the statements of the text in turn and stops at the first that fails. The audit notes are
// flushed once after the whole script, so a row touched by two of its statements is logged once.
void Store::execScript(const QString &sql) {
    char *err = nullptr;
    const qsizetype auditNoted = m_auditPending.size();
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied and then released with sqlite3_free.
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        m_auditPending.resize(std::min(m_auditPending.size(), auditNoted));
        const int code = sqlite3_extended_errcode(m_db);
        if ((code & 0xff) == SQLITE_READONLY) throw readOnlyError(code, sql);
        throw SqlError(code, msg);
    }
    flushAudit();
}

// Follows the same path as opening a store: rights first, then the script, the catalog, and the
// triggers written from it. Pointers returned earlier by table() no longer hold after this.
void Store::addSchema(const QString &ddl) {
    QString script;
    try {
        script = rights::takePolicies(ddl, m_rights);
    } catch (const rights::PolicySyntaxError &e) {
        throw SqlError(SQLITE_ERROR, QString::fromUtf8(e.what()));
    }
    execScript(script);
    loadCatalog();
    installAuditTriggers();
}

// nullptr means that the policies read so far have no entry for this table.
const rights::TableRights *Store::tableRights(const QString &name) const {
    auto it = m_rights.constFind(name);
    return it == m_rights.constEnd() ? nullptr : &*it;
}

void Store::setCaller(rights::Caller caller) {
    // Compared before the new caller is moved in, as afterwards there would be no old user left to
    // compare with. The user id is optional, so going from signed in to signed out counts as a
    // change as well.
    if (caller.userId != m_callerState.caller.userId) m_callerState.read = false;
    m_callerState.caller = std::move(caller);
}

// A running total since the connection was opened, including rows changed by triggers and
// cascades. It is useful as a difference between two readings, not as the count of one statement.
long long Store::changeCount() const { return sqlite3_total_changes64(m_db); }

// The lenient counterpart of toStorage: a value that does not fit its column, perhaps written by
// raw SQL, is mostly handed on as it is and does not make the read fail.
json Store::fromStorage(const Column &col, const json &v) const {
    if (v.is_null()) return nullptr;
    switch (col.kind) {
    case ColumnKind::Boolean:
        if (v.is_number()) return v.get<double>() != 0;
        if (v.is_string()) {
            const auto &s = v.get_ref<const std::string &>();
            // Text forms that raw SQL may have left in the column; other text reads as false.
            return s == "1" || s == "true" || s == "t";
        }
        return v;
    case ColumnKind::Integer:
        if (v.is_number_float()) return qint64(v.get<double>());
        return v;
    case ColumnKind::Real:
        if (v.is_number()) return v.get<double>();
        return v;
    case ColumnKind::Json:
        if (v.is_string()) {
            // Parsing without exceptions gives a discarded value on bad input, and the stored text
            // is then returned as a plain string.
            json parsed = json::parse(v.get_ref<const std::string &>(), nullptr, false);
            return parsed.is_discarded() ? v : parsed;
        }
        return v;
    case ColumnKind::Timestamp:
        // Answered as the hosted database answers: a timestamptz in UTC with
        // its offset, whatever form a row written with raw SQL (a seed) gave it.
        if (v.is_string()) {
            bool ok = false;
            // For a timestamptz column, "2024-03-01 08:00:00+02" is answered as
            // "2024-03-01T06:00:00+00:00".
            const QString text = normaliseTimestamp(QString::fromStdString(v.get<std::string>()), &ok,
                                                    col.declaredType == QLatin1String("timestamptz"));
            return ok ? json(text.toStdString()) : v;
        }
        return v;
    default:
        // Kinds answered as text must be strings even where SQLite holds a number: 12 becomes
        // "12".
        if (v.is_number_integer()) return std::to_string(v.get<qint64>());
        if (v.is_number_float()) return v.dump();
        return v;
    }
}

namespace {
// A value past a numeric(precision, scale) column's size, as the hosted database refuses it.
StandinError numericOverflow(int precision, int scale) {
    StandinError e{400, "22003", "numeric field overflow"};
    // The digits left in front of the decimal point. numeric(5,2) leaves 3, so the limit reads
    // 10^3; when precision and scale are equal the limit is 1.
    const int digits = precision - scale;
    e.details = QString("A field with precision %1, scale %2 must round to an absolute value less than %3.")
                    .arg(precision)
                    .arg(scale)
                    .arg(digits > 0 ? QString("10^%1").arg(digits) : QString("1"))
                    .toStdString();
    return e;
}

// A number as a numeric(precision, scale) column keeps it: rounded to its
// scale (half away from zero), refused when it is then too large.
double fitNumeric(const Column &col, double value) {
    // No precision was declared, so nothing is rounded or refused.
    if (col.numericPrecision <= 0) return value;
    const double factor = std::pow(10.0, col.numericScale);
    // The size is checked after rounding, in units of the last decimal. In numeric(5,2), 12.5 is
    // 1250 units and passes, while 999.996 rounds to 100000 units, reaches 10^5 and is refused.
    const double units = std::round(value * factor);
    if (!std::isfinite(units) || std::fabs(units) >= std::pow(10.0, col.numericPrecision))
        throw numericOverflow(col.numericPrecision, col.numericScale);
    return units / factor;
}

// Builds PostgreSQL's error for a value a type cannot read: 22007 for dates and timestamps, 22P02
// for the rest. Strings are shown as they are, other values as JSON.
StandinError invalidInput(const QString &type, const json &value) {
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    return StandinError{400, type.startsWith("date") || type.startsWith("timestamp") ? "22007" : "22P02",
                        QString("invalid input syntax for type %1: \"%2\"").arg(type, text)};
}
} // namespace

// Checks and converts a client's value before it is bound. Unlike fromStorage it is strict: a
// value that does not fit throws a StandinError with status 400, so nothing of the row has been
// written yet when insertRow calls it.
json Store::toStorage(const Column &col, const json &value) const {
    if (value.is_null()) return nullptr;
    switch (col.kind) {
    case ColumnKind::Boolean:
        if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
        // Only 0 and 1 pass as numbers; 2 is refused.
        if (value.is_number_integer() && (value.get<qint64>() == 0 || value.get<qint64>() == 1)) return value;
        if (value.is_string()) {
            const QString s = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
            if (s == "true" || s == "t" || s == "yes" || s == "y" || s == "on" || s == "1") return 1;
            if (s == "false" || s == "f" || s == "no" || s == "n" || s == "off" || s == "0") return 0;
        }
        throw invalidInput("boolean", value);
    case ColumnKind::Integer:
        if (value.is_number_integer()) return value;
        // Numbers may come as text: " 42 " is stored as 42, while "4.2" is refused because
        // toLongLong must accept the whole text.
        if (value.is_string()) {
            bool ok = false;
            const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
            if (ok) return n;
        }
        throw invalidInput(col.pgTypeName() == "int8" ? "bigint" : "integer", value);
    case ColumnKind::Real:
        if (value.is_number()) return fitNumeric(col, value.get<double>());
        if (value.is_string()) {
            bool ok = false;
            const double d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
            if (ok) return fitNumeric(col, d);
        }
        // The size is cut off for the message, so numeric(10,2) is called numeric.
        throw invalidInput(col.declaredType.section(QLatin1Char('('), 0, 0).trimmed(), value);
    case ColumnKind::Json:
        // An array column accepts JSON arrays only, while a json column takes any value. A string
        // is stored with its quotes, so that fromStorage parses it back into the same string.
        if (col.declaredType.endsWith("[]") && !value.is_array()) throw invalidInput(col.declaredType, value);
        return value.dump();
    case ColumnKind::Uuid:
        // Stored in lower case, because SQLite compares the ids as text and two spellings of one
        // id would otherwise differ.
        if (value.is_string() && isUuid(QString::fromStdString(value.get<std::string>())))
            return QString::fromStdString(value.get<std::string>()).toLower().toStdString();
        throw invalidInput("uuid", value);
    case ColumnKind::Timestamp: {
        bool ok = false;
        // A timestamp without time zone keeps the wall time it was given, as
        // the real backend does (an offset in the text is ignored).
        const bool withZone = col.declaredType.toLower() != QLatin1String("timestamp") &&
                              !col.declaredType.toLower().contains(QLatin1String("without"));
        // A value that is not a string leaves ok false and is refused below.
        const QString t = value.is_string()
                              ? normaliseTimestamp(QString::fromStdString(value.get<std::string>()), &ok, withZone)
                              : QString();
        if (!ok) throw invalidInput(withZone ? "timestamp with time zone" : "timestamp without time zone", value);
        return t.toStdString();
    }
    case ColumnKind::Date: {
        if (value.is_string()) {
            const QString s = QString::fromStdString(value.get<std::string>()).trimmed();
            const QDate d = QDate::fromString(s.left(10), "yyyy-MM-dd");
            // A time after the date is accepted and dropped: "2024-03-01T10:00" is stored as
            // "2024-03-01", while "2024-03-011" is refused. A valid date means at least ten
            // characters, so position 10 is read only when it exists.
            if (d.isValid() && (s.size() == 10 || s.at(10) == 'T' || s.at(10) == ' '))
                return d.toString("yyyy-MM-dd").toStdString();
        }
        throw invalidInput("date", value);
    }
    case ColumnKind::Text:
        // Other JSON values are stored as their text, so 7 becomes "7" and true becomes "true".
        if (value.is_string()) return value;
        if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
        return value.dump();
    }
    return value;
}

// Savepoints are used because they nest, which BEGIN does not: the first call opens sp0, a second
// one inside it sp1. The depth goes up only after SQLite has accepted the savepoint.
void Store::begin() {
    execScript(QString("SAVEPOINT sp%1").arg(m_txDepth));
    ++m_txDepth;
}

void Store::commit() {
    // Without a matching begin there is nothing to release, so the call does nothing.
    if (m_txDepth == 0) return;
    --m_txDepth;
    execScript(QString("RELEASE sp%1").arg(m_txDepth));
    if (m_txDepth == 0) {
        // The list is emptied before the signals go out, so a receiver that writes to the store
        // and records new changes does not alter the list being walked. An inner commit emits
        // nothing, as the outer level may still be rolled back.
        const QList<RowChange> pending = std::exchange(m_pending, {});
        for (const RowChange &c : pending) emit changed(c);
    }
}

void Store::rollback() {
    if (m_txDepth == 0) return;
    --m_txDepth;
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE is what closes it.
    execScript(QString("ROLLBACK TO sp%1; RELEASE sp%1").arg(m_txDepth));
    if (m_txDepth == 0) m_pending.clear();
}

namespace {

// The audited tables and the school whose log a change of each goes to: the
// row's own school_id, the school itself, or the school of the row it
// belongs to (its parent, through parentColumn). The log's readers (the
// school's administrators) may not read every row whose change they read
// about, so the copies of a row in the log never hold a code that opens
// anything: those columns are left out.
struct AuditedTable {
    const char *table;
    const char *parentColumn = nullptr; // nullptr: the row has school_id (or is the school)
    const char *parentTable = nullptr;  // an audited table, whose row has the id parentColumn names
    const char *secret = nullptr;       // a column the copies leave out
};
// A parent table must be in this list itself, or no school is found and the change is not logged.
// A payment is traced through fee_assignments to fees, whose row has the school_id.
const AuditedTable kAudited[] = {
    {"schools"},
    {"classes"},
    {"user_roles"},
    {"children"},
    {"child_allergies", "child_id", "children"},
    {"child_conditions", "child_id", "children"},
    {"class_daily_log_config"},
    {"staff_invite_codes", nullptr, nullptr, "code"},
    {"incidents"},
    {"incident_children", "incident_id", "incidents"},
    {"announcements"},
    {"calendar_events"},
    {"families", nullptr, nullptr, "invite_code"},
    {"parent_records", nullptr, nullptr, "invite_code"},
    {"child_guardian_links", "child_id", "children"},
    {"fee_templates"},
    {"fees"},
    {"fee_assignments", "fee_id", "fees"},
    {"payments", "fee_assignment_id", "fee_assignments"},
    {"billing_settings"},
    {"sibling_discount_rules"},
    {"photos"},
};

// nullptr means that changes of the table are not logged.
const AuditedTable *auditedTable(const QString &name) {
    for (const AuditedTable &a : kAudited)
        if (name == QLatin1String(a.table)) return &a;
    return nullptr;
}

// Gives an empty string for a missing field, a field that is not text, or a record that is not an
// object. The audit code reads an empty string as "no such id".
QString textField(const json &row, const char *key) {
    if (!row.is_object()) return {};
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

// Outside a transaction the change is announced at once; inside one it waits for the outermost
// commit, so that listeners do not hear of rows that may yet be undone.
void Store::recordChange(RowChange change) {
    if (m_txDepth > 0) m_pending.append(std::move(change));
    else emit changed(change);
}

// Temporary triggers last as long as the connection and are not stored in the file, so they are
// made again on each open and after each schema change. Dropping them first lets this run
// repeatedly and picks up new columns.
void Store::installAuditTriggers() {
    QString script;
    for (const AuditedTable &a : kAudited) {
        const Table *t = table(QString::fromLatin1(a.table));
        // A table of the list that the schema does not have is passed over.
        if (!t) continue;
        QStringList old;
        // The order must be that of the catalog, since audit_note matches these values to columns
        // by position.
        for (const Column &c : t->columns) old << "OLD." + quoteIdent(c.name);
        const QString name = t->name;
        const QString on = "main." + quoteIdent(name);
        for (const char *action : {"insert", "update", "delete"})
            script += QString("DROP TRIGGER IF EXISTS temp.%1;\n").arg(quoteIdent("_audit_" + name + '_' + action));
        // An insert passes the rowid alone; flushAudit reads the new row later, when other
        // triggers have filled it in.
        script += QString("CREATE TEMP TRIGGER %1 AFTER INSERT ON %2 WHEN audit_on() BEGIN "
                          "SELECT audit_note('%3', 'INSERT', NEW.rowid); END;\n")
                      .arg(quoteIdent("_audit_" + name + "_insert"), on, name);
        script += QString("CREATE TEMP TRIGGER %1 AFTER UPDATE ON %2 WHEN audit_on() BEGIN "
                          "SELECT audit_note('%3', 'UPDATE', NEW.rowid, %4); END;\n")
                      .arg(quoteIdent("_audit_" + name + "_update"), on, name, old.join(", "));
        // A deleted row has no NEW, so its rowid and columns come from OLD. They are the last
        // chance to see the row.
        script += QString("CREATE TEMP TRIGGER %1 AFTER DELETE ON %2 WHEN audit_on() BEGIN "
                          "SELECT audit_note('%3', 'DELETE', OLD.rowid, %4); END;\n")
                      .arg(quoteIdent("_audit_" + name + "_delete"), on, name, old.join(", "));
    }
    execScript(script);
}

// Called through audit_note while a statement is running, so it only adds to a list in memory.
void Store::noteAuditedRow(const QString &table, const QString &action, qint64 rowid, json old) {
    m_auditPending.append(PendingAudit{table, action, rowid, std::move(old)});
}

// Writes the audit_log rows of what the statement just done changed: one
// row per record it inserted, updated or deleted, copying the record as the
// REST interface answers it (columns in table order), before and after.
// A record the statement wrote more than once (a trigger that fills in a new
// row's codes) is logged once, as the statement left it.
void Store::flushAudit() {
    // The queries below go through select, which calls this method again. The flag stops that
    // recursion.
    if (m_auditFlushing || m_auditPending.isEmpty()) return;
    m_auditFlushing = true;
    // Clears the flag even when a query below throws; otherwise no later change would be logged.
    const auto done = qScopeGuard([this] { m_auditFlushing = false; });
    const QList<PendingAudit> batch = std::exchange(m_auditPending, {});

    struct Entry {
        QString table;
        QString action;
        qint64 rowid;
        json old;
        json now;
        bool nowKnown = false;
    };
    QList<Entry> entries;
    QHash<QPair<QString, qint64>, qsizetype> written; // rows inserted or updated and still there
    // Folds the notes into log entries. An insert followed by a trigger's update of the same row
    // gives one INSERT entry, while an update followed by a delete gives two.
    for (const PendingAudit &p : batch) {
        const auto key = qMakePair(p.table, p.rowid);
        if (p.action != QLatin1String("DELETE")) {
            // The first note of a row wins, because it carries the action the statement began with
            // and the row as it was before.
            if (written.contains(key)) continue;
            written.insert(key, entries.size());
            entries.append(Entry{p.table, p.action, p.rowid, p.action == QLatin1String("INSERT") ? json() : p.old, json(), false});
            continue;
        }
        if (const auto it = written.constFind(key); it != written.constEnd()) {
            entries[*it].now = p.old; // as it was until the statement deleted it
            entries[*it].nowKnown = true;
            // Forgotten here because SQLite may give the rowid to a row inserted later in the same
            // batch, and that row needs an entry of its own.
            written.erase(it);
        }
        // Marked as known with a null value: after a delete there is no new row to look up.
        entries.append(Entry{p.table, p.action, p.rowid, p.old, json(), true});
    }
    // Rows the statement deleted, by table and id: the parent of a row that
    // a cascade removed with it is gone already, and still tells the school.
    QHash<QPair<QString, QString>, json> gone;
    for (const Entry &e : entries)
        if (e.action == QLatin1String("DELETE")) gone.insert(qMakePair(e.table, textField(e.old, "id")), e.old);

    // Spares repeated lookups: when a cascade removes thirty rows of one child, the child's school
    // is looked up once.
    QHash<QPair<QString, QString>, QString> schools; // (table, id) → school, for this batch
    std::function<QString(const QString &, const json &, int)> schoolOf = [&](const QString &tableName, const json &row,
                                                                             int depth) -> QString {
        const AuditedTable *audited = auditedTable(tableName);
        // The longest chain in the list, payments to fee_assignments to fees, reaches depth 2. The
        // limit only ends a loop, should the list ever contain one.
        if (!audited || depth > 4) return {};
        if (tableName == QLatin1String("schools")) return textField(row, "id");
        if (!audited->parentColumn) return textField(row, "school_id");
        const QString parentId = textField(row, audited->parentColumn);
        if (parentId.isEmpty()) return {};
        const QString parentTable = QString::fromLatin1(audited->parentTable);
        const auto key = qMakePair(parentTable, parentId);
        if (const auto it = schools.constFind(key); it != schools.constEnd()) return *it;
        json parent;
        // The live parent row is tried first; only if it is gone does the copy from the deleted
        // rows answer.
        if (const Table *pt = table(parentTable)) {
            const auto rows = select(QString("SELECT * FROM %1 WHERE id = ?").arg(quoteIdent(pt->name)),
                                     {json(parentId.toStdString())}, pt);
            if (!rows.isEmpty()) parent = rows.first();
        }
        if (parent.is_null()) parent = gone.value(key);
        const QString school = parent.is_object() ? schoolOf(parentTable, parent, depth + 1) : QString();
        // An empty answer is cached too, so a parent that leads to no school is not searched for
        // again.
        schools.insert(key, school);
        return school;
    };

    // Both stay invalid, and so are stored as NULL, when the change was made without a user.
    QVariant userId, email;
    if (caller().userId) {
        userId = *caller().userId;
        const auto users = query("SELECT email FROM _auth_users WHERE id = ?", {*caller().userId});
        if (!users.isEmpty() && users.first()["email"].is_string())
            email = QString::fromStdString(users.first()["email"].get<std::string>());
    }
    for (Entry &e : entries) {
        const Table *t = table(e.table);
        const AuditedTable *audited = auditedTable(e.table);
        if (!t || !audited) continue;
        // Read after the statement has ended, so the copy includes what triggers filled in.
        if (!e.nowKnown) {
            const auto rows = select(QString("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdent(t->name)), {json(e.rowid)}, t);
            e.now = rows.isEmpty() ? json() : rows.first();
        }
        // A deleted row has no current state, so its old one names the school and the record.
        const json &row = e.now.is_object() ? e.now : e.old;
        const QString school = schoolOf(e.table, row, 0);
        // Log rows belong to a school; a change that cannot be traced to one is not logged.
        if (school.isEmpty()) continue;
        auto dataOf = [audited](const json &record) {
            if (!record.is_object()) return QVariant();
            json copy = record;
            // Removed from a copy, so the entry itself stays complete.
            if (audited->secret) copy.erase(audited->secret);
            return QVariant(QString::fromStdString(copy.dump()));
        };
        const QString recordId = textField(row, "id");
        // audit_log is not in the list of audited tables, so these inserts do not cause further
        // notes.
        query("INSERT INTO audit_log (id, school_id, table_name, record_id, action, user_id, user_email, old_data, new_data, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {Store::newUuid(), school, e.table, recordId.isEmpty() ? QVariant() : QVariant(recordId), e.action, userId, email,
               dataOf(e.old), dataOf(e.now), Store::nowText()});
    }
}

// Inserts one row given as a JSON object and returns it as stored. Columns missing from the object
// are left out of the statement and so get their defaults, while an explicit null is stored as
// NULL. Unknown tables, unknown columns and unfit values are refused before any SQL runs.
json Store::insertRow(const QString &tableName, const json &row) {
    AuditScope audit(*this);
    const Table *t = table(tableName);
    if (!t) throw StandinError{404, "42P01", QString("relation \"public.%1\" does not exist").arg(tableName)};
    QStringList cols, marks;
    QList<json> params;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const Column *c = t->column(name);
        if (!c)
            throw StandinError{400, "PGRST204",
                               QString("Could not find the '%1' column of '%2' in the schema cache").arg(name, tableName)};
        cols << quoteIdent(c->name);
        marks << "?";
        params << toStorage(*c, it.value());
    }
    // An empty column list is not valid in SQLite, so an empty object needs the DEFAULT VALUES
    // form. The rowid is requested because RETURNING does not show what AFTER triggers change; the
    // row is read again by it below.
    const QString sql = cols.isEmpty() ? QString("INSERT INTO %1 DEFAULT VALUES RETURNING rowid AS __rowid, *").arg(quoteIdent(t->name))
                                       : QString("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid AS __rowid, *")
                                             .arg(quoteIdent(t->name), cols.join(", "), marks.join(", "));
    QList<json> out;
    QList<qint64> rowids;
    try {
        out = select(sql, params, t, &rowids);
    } catch (const SqlError &e) {
        // The given row goes along so that translate can name the values and find the foreign key
        // that failed.
        throw translate(e, t, row);
    }
    if (!out.isEmpty() && !rowids.isEmpty()) {
        // Read back, with what the table's triggers filled in.
        const auto again = select(QString("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdent(t->name)), {json(rowids.first())}, t);
        if (!again.isEmpty()) out = again;
    }
    // JSON null if the statement returned no row.
    const json stored = out.value(0);
    recordChange(RowChange{t->name, "INSERT", stored, nullptr});
    return stored;
}

void Store::setReadOnly(bool on) {
    if (on == m_readOnly) return;
    // Also run from scope ends: never throws (the pragma cannot fail on an open connection).
    sqlite3_exec(m_db, on ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
    m_readOnly = on;
}

// The answer translate gives for SQLITE_INTERRUPT, whether the progress handler stopped a running
// statement or select refused to start one after the deadline. 57014 is PostgreSQL's code for a
// cancelled query.
StandinError Store::statementTimeout() {
    return StandinError{500, "57014", "canceling statement due to statement timeout"};
}

// Completes the given values to a full row, as an insert would see it, without writing anything.
// Given values stay as they are, even null; other columns get their default, or null without one.
// A default such as gen_random_uuid() yields a fresh value here, not the one a later insert would
// generate.
QHash<QString, json> Store::proposedRow(const Table &table, const QHash<QString, json> &given) {
    QHash<QString, json> out = given;
    QStringList exprs, names;
    for (const Column &c : table.columns) {
        if (given.contains(c.name)) continue;
        if (c.defaultExpr.isEmpty()) {
            out.insert(c.name, nullptr);
            continue;
        }
        // SQLite evaluates the default expressions itself, all in one SELECT. The results have no
        // source column, so they come back in storage form: a boolean default is 1 or 0.
        exprs << QString("(%1) AS %2").arg(c.defaultExpr, quoteIdent(c.name));
        names << c.name;
    }
    if (!exprs.isEmpty()) {
        const auto rows = select("SELECT " + exprs.join(", "), {});
        for (const QString &n : names) out.insert(n, rows.isEmpty() ? json() : rows.first().value(n.toStdString(), json()));
    }
    return out;
}

// Turns a failure from SQLite into the HTTP status, SQLSTATE and message of the hosted database.
// The table and row are optional and only make the message more exact; a foreign key failure may
// cause extra queries to find the key at fault.
StandinError Store::translate(const SqlError &e, const Table *t, const json &row) const {
    const QString msg = QString::fromUtf8(e.what());
    if (e.code == SQLITE_INTERRUPT) return statementTimeout();
    if ((e.code & 0xff) == SQLITE_READONLY) return StandinError{405, "25006", msg};
    if (e.code == SQLITE_CONSTRAINT_TRIGGER) {
        // A rule of the schema's triggers: "SQLSTATE: message".
        static const QRegularExpression raised(R"(^([0-9A-Z]{5}): (.*)$)");
        // A trigger that raises "23514: amount too large" is answered with code 23514 and the text
        // after the colon. A message without such a prefix gets P0001, PostgreSQL's code for a
        // plain raised exception.
        const auto m = raised.match(msg);
        const QString code = m.hasMatch() ? m.captured(1) : QString("P0001");
        const QString text = m.hasMatch() ? m.captured(2) : msg;
        // 42501 means missing rights: 403 for a signed-in caller, 401 for one who might get
        // further by signing in.
        const int status = code == "42501" ? (caller().signedIn() ? 403 : 401) : 400;
        return StandinError{status, code, text};
    }
    const QString tname = t ? t->name : QString();
    auto valueText = [](const json &v) {
        if (v.is_null()) return QString("null");
        if (v.is_string()) return QString::fromStdString(v.get<std::string>());
        return QString::fromStdString(v.dump());
    };
    switch (e.code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        // "UNIQUE constraint failed: t.a, t.b"
        QStringList cols;
        const int colon = msg.indexOf(':');
        // Cuts the column names out of SQLite's message: "t.a, t.b" gives a and b.
        for (const QString &part : msg.mid(colon + 1).split(',')) cols << part.trimmed().section('.', -1);
        // The fallback when no key in the catalog has just these columns.
        QString name = tname + "_pkey";
        if (t)
            for (const UniqueKey &k : t->uniqueKeys) {
                QStringList a = k.columns, b = cols;
                a.sort();
                b.sort();
                if (a == b) name = k.name;
            }
        QStringList vals;
        // A column that was not in the given row, for instance one filled by a default, is shown
        // with an empty value.
        for (const QString &c : cols) vals << (row.is_object() && row.contains(c.toStdString()) ? valueText(row[c.toStdString()]) : QString());
        StandinError err{409, "23505", QString("duplicate key value violates unique constraint \"%1\"").arg(name)};
        err.details = QString("Key (%1)=(%2) already exists.").arg(cols.join(", "), vals.join(", ")).toStdString();
        return err;
    }
    case SQLITE_CONSTRAINT_NOTNULL: {
        // SQLite's message ends in the table and column, as in "t.a", so the part after the last
        // dot is the column.
        const QString col = msg.section('.', -1).trimmed();
        StandinError err{400, "23502",
                         QString("null value in column \"%1\" of relation \"%2\" violates not-null constraint").arg(col, tname)};
        return err;
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
        // SQLite does not say which key failed: find the one whose target row is missing.
        if (t && row.is_object()) {
            for (const ForeignKey &fk : t->foreignKeys) {
                const Table *ref = table(fk.refTable);
                if (!ref) continue;
                QStringList where;
                QList<json> params;
                bool allPresent = true;
                for (int i = 0; i < fk.columns.size(); ++i) {
                    const std::string k = fk.columns[i].toStdString();
                    // A foreign key with a NULL column is not checked by SQLite, so it cannot be
                    // the one that failed.
                    if (!row.contains(k) || row[k].is_null()) {
                        allPresent = false;
                        break;
                    }
                    where << quoteIdent(fk.refColumns.value(i)) + " = ?";
                    params << row[k];
                }
                if (!allPresent) continue;
                // select is not const because it runs statements, but this one only reads.
                auto found = const_cast<Store *>(this)->select(
                    QString("SELECT 1 FROM %1 WHERE %2").arg(quoteIdent(ref->name), where.join(" AND ")), params);
                if (found.isEmpty()) {
                    StandinError err{409, "23503",
                                     QString("insert or update on table \"%1\" violates foreign key constraint \"%2\"")
                                         .arg(tname, fk.name)};
                    QStringList vals;
                    for (const QString &c : fk.columns) vals << valueText(row[c.toStdString()]);
                    err.details = QString("Key (%1)=(%2) is not present in table \"%3\".")
                                      .arg(fk.columns.join(", "), vals.join(", "), fk.refTable)
                                      .toStdString();
                    return err;
                }
            }
        }
        // Otherwise a row that others still point at was removed or changed.
        if (t)
            for (const QString &other : m_tableOrder)
                for (const ForeignKey &fk : m_tables[other].foreignKeys)
                    if (fk.refTable == t->name)
                        return StandinError{409, "23503",
                                            QString("update or delete on table \"%1\" violates foreign key constraint "
                                                    "\"%2\" on table \"%3\"")
                                                .arg(tname, fk.name, other)};
        // Reached when neither search can name a key, for instance when no table was given.
        return StandinError{409, "23503", "foreign key violation"};
    }
    case SQLITE_CONSTRAINT_CHECK:
        // SQLite puts the constraint's name after the colon.
        return StandinError{400, "23514",
                            QString("new row for relation \"%1\" violates check constraint \"%2\"")
                                .arg(tname, msg.section(':', -1).trimmed())};
    default:
        // Any other failure becomes XX000, PostgreSQL's code for an internal error, with SQLite's
        // own message.
        return StandinError{500, "XX000", msg};
    }
}

QString Store::nowText() {
    using namespace std::chrono;
    // QDateTime holds milliseconds only, so the microseconds are taken from the system clock and
    // the fraction is formatted separately.
    const auto now = system_clock::now();
    const qint64 us = duration_cast<microseconds>(now.time_since_epoch()).count();
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    // Padded to six digits before trailing zeros go: 120000 microseconds give ".12", 5000 give
    // ".005", and a whole second has no fraction at all.
    QString frac = QString::number(us % 1000000).rightJustified(6, '0');
    while (frac.endsWith('0')) frac.chop(1);
    return dt.toString("yyyy-MM-ddTHH:mm:ss") + (frac.isEmpty() ? QString() : '.' + frac) + "+00:00";
}

// Reads a date with optional time, fraction and offset, and writes it in the form nowText uses.
// With withZone the result is converted to UTC and ends in +00:00; without it the wall time is
// kept and has no offset. On bad input it returns an empty string and sets ok to false, if ok was
// given.
QString Store::normaliseTimestamp(const QString &text, bool *ok, bool withZone) {
    static const QRegularExpression re(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)");
    const auto m = re.match(text);
    if (ok) *ok = false;
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Parts that were left out are captured as empty and read as 0, so a bare date means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; this refuses impossible values such as 30 February or 25:00.
    if (!date.isValid() || !time.isValid()) return {};
    // Digits past the sixth are cut off, not rounded: .1234567 becomes .123456.
    QString frac = m.captured(7).left(6);
    while (frac.endsWith('0')) frac.chop(1);
    if (!withZone) {
        if (ok) *ok = true;
        // Built as UTC so that no local daylight-saving rule can shift the wall time.
        return QDateTime(date, time, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss") + (frac.isEmpty() ? QString() : '.' + frac);
    }
    int offsetSecs = 0;
    const QString zone = m.captured(8);
    // No offset at all is read as UTC, just like Z.
    if (!zone.isEmpty() && zone.compare("z", Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith('-') ? -1 : 1;
        // "+05:30" becomes the digits 0530, so 5 * 3600 + 30 * 60 = 19800 seconds; "-03" has no
        // minutes and gives -10800.
        QString digits = zone.mid(1);
        digits.remove(':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        offsetSecs = sign * (hours * 3600 + minutes * 60);
    }
    // The offset is how far the local time is ahead of UTC, so it is subtracted: 08:00 at +02:00
    // is 06:00 UTC. The date may change with it.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSecs);
    if (ok) *ok = true;
    return utc.toString("yyyy-MM-ddTHH:mm:ss") + (frac.isEmpty() ? QString() : '.' + frac) + "+00:00";
}

QString Store::newInviteCode() {
    // Leaves out I, L, O, 0 and 1, which are easily confused when a code is read or typed.
    static const char alphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) code += QLatin1Char('-');
        // sizeof counts the closing zero byte, so 32 - 1 = 31 characters remain, and bounded picks
        // an index from 0 to 30. Whether the code is already in use is not checked here.
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    }
    return code;
}

// Two codes are the same when their keys are equal, so case, spaces and dashes do not matter:
// "abcd-2345" and "ABCD 2345" both give ABCD2345. Characters outside ASCII are dropped.
QString Store::inviteCodeKey(const QString &code) {
    QString out;
    for (const QChar c : code)
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c.toUpper();
    return out;
}

QString Store::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Checks the shape only, in either case, and does not look at the version digits. toStorage turns
// an accepted id into lower case.
bool Store::isUuid(const QString &text) {
    static const QRegularExpression re(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return re.match(text).hasMatch();
}

} // namespace kestrin::standin

#include "moc_store.cpp"
