/*
 * Builds parameterised INSERT, UPDATE, DELETE, SELECT and COUNT statements, and combines the
 * expressions used as their conditions. Each builder adds arguments in the order their question
 * marks appear in the text, since binding goes by position. Writes are checked against the table
 * description before any SQL is composed. Insert texts are kept in a per-thread cache, keyed by
 * the shape of the statement and not by its values.
 */
#include "statements.h"

namespace kestrin::sql {

namespace {
const QLatin1String kRowid("rowid");

// The condition's arguments go behind those already collected, so this must be called after the
// SET values are added and before LIMIT and OFFSET. Without a condition the statement covers the
// whole table.
void appendWhere(Statement &s, const std::optional<Expr> &where) {
    if (!where)
        return;
    s.sql += QStringLiteral(" WHERE ") + where->sql();
    s.args.insert(s.args.end(), where->args().begin(), where->args().end());
}

void requireKnownColumns(const TableDescription &table, const ColumnValues &values) {
    for (const auto &[name, v] : values.entries()) {
        // An unknown name is a programming error, hence logic_error and not InvalidDataError. The
        // rowid passes although tables need not declare it.
        if (name != kRowid && !table.column(name))
            throw std::logic_error("no column " + QString(name).toStdString() + " of " +
                                   table.actualTableName().toStdString());
    }
}

// The SQL of an insert depends only on the table, the columns it names and
// the columns an upsert overwrites; a list of rows reuses one text.
struct InsertShape {
    QString table;
    // Bit i stands for the i-th declared column and bit 63 for the rowid, so the masks have room
    // for 63 declared columns.
    quint64 inserted = 0;
    quint64 overwritten = 0;
    bool upsert = false;
    bool operator==(const InsertShape &) const = default;
};
size_t qHash(const InsertShape &k, size_t seed = 0) {
    return qHashMulti(seed, k.table, k.inserted, k.overwritten, k.upsert);
}

constexpr quint64 kRowidBit = quint64(1) << 63;

QString insertSql(const TableDescription &table, const InsertShape &shape) {
    QStringList names;
    QStringList marks;
    const auto &cols = table.columns();
    // Columns are named in declaration order with the rowid last, the same order in which
    // buildInsert() pushes arguments. For columns a, b, c and mask 0b101 this gives ("a", "c")
    // VALUES (?, ?).
    for (size_t i = 0; i < cols.size(); ++i) {
        if (shape.inserted & (quint64(1) << i)) {
            names << quoteIdentifier(QString::fromLatin1(cols[i].name));
            marks << QStringLiteral("?");
        }
    }
    if (shape.inserted & kRowidBit) {
        names << QString(kRowid);
        marks << QStringLiteral("?");
    }
    const QString target = quoteIdentifier(table.actualTableName());
    QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (shape.upsert) {
        QStringList keys;
        for (const auto &k : table.primaryKey())
            keys << quoteIdentifier(k);
        QStringList assignments;
        for (size_t i = 0; i < cols.size(); ++i) {
            // In SQLite "excluded" names the row that could not be inserted, so the update reuses
            // the values already bound and needs no further arguments.
            if (shape.overwritten & (quint64(1) << i))
                assignments << QStringLiteral("%1 = \"excluded\".%1").arg(quoteIdentifier(QString::fromLatin1(cols[i].name)));
        }
        sql += QStringLiteral(" ON CONFLICT(%1) DO ").arg(keys.join(QStringLiteral(", ")));
        // With no column to overwrite, a SET list would be empty and invalid, so the existing row
        // is left as it is.
        sql += assignments.isEmpty() ? QStringLiteral("NOTHING")
                                     : QStringLiteral("UPDATE SET ") + assignments.join(QStringLiteral(", "));
    }
    return sql;
}
} // namespace

// Both sides are wrapped so that precedence inside them survives: x OR y combined with z becomes
// (x OR y) AND (z). The left arguments come first, matching the placeholders.
Expr operator&&(const Expr &a, const Expr &b) {
    std::vector<SqlValue> args = a.m_args;
    args.insert(args.end(), b.m_args.begin(), b.m_args.end());
    return Expr(QLatin1Char('(') + a.m_sql + QStringLiteral(") AND (") + b.m_sql + QLatin1Char(')'), std::move(args));
}

Expr operator||(const Expr &a, const Expr &b) {
    std::vector<SqlValue> args = a.m_args;
    args.insert(args.end(), b.m_args.begin(), b.m_args.end());
    return Expr(QLatin1Char('(') + a.m_sql + QStringLiteral(") OR (") + b.m_sql + QLatin1Char(')'), std::move(args));
}

Expr operator!(const Expr &a) { return Expr(QStringLiteral("NOT (") + a.m_sql + QLatin1Char(')'), a.m_args); }

Statement buildInsert(const TableDescription &table, const ColumnValues &values, InsertMode mode,
                      const QDateTime &now) {
    // Unknown names must be caught here, because the loop below walks the declared columns and
    // would silently skip them.
    requireKnownColumns(table, values);
    table.validateIntegrity(values, true);

    Statement s;
    InsertShape shape{table.actualTableName(), 0, 0, mode == InsertMode::InsertOrUpdate};
    const auto &cols = table.columns();
    s.args.reserve(cols.size() + 1);
    for (size_t i = 0; i < cols.size(); ++i) {
        const quint64 bit = quint64(1) << i;
        // A column given as NULL is found too, so NULL is bound explicitly and no default replaces
        // it.
        if (const SqlValue *v = values.find(QLatin1String(cols[i].name))) {
            s.args.push_back(*v);
            shape.inserted |= bit;
            // Only the columns the companion gives: a current-time default is not applied to the update.
            shape.overwritten |= bit;
        } else if (cols[i].defaultsToNow) {
            // Marked as inserted but not as overwritten: when an upsert meets an existing row,
            // that row keeps its stored time.
            s.args.push_back(SqlTraits<QDateTime>::toSql(now));
            shape.inserted |= bit;
        }
    }
    if (const SqlValue *rowid = values.find(kRowid)) {
        s.args.push_back(*rowid);
        shape.inserted |= kRowidBit;
    }
    // The mask means nothing for a plain insert. Clearing it lets a time that was given and one
    // that was filled in share the same cached text.
    if (!shape.upsert)
        shape.overwritten = 0;

    // Being thread-local, the cache needs no lock. The key holds the table's name but not its
    // columns, so within a thread one name must stand for one column list and primary key.
    static thread_local QHash<InsertShape, QString> cache;
    auto it = cache.constFind(shape);
    if (it == cache.cend())
        it = cache.insert(shape, insertSql(table, shape));
    s.sql = *it;
    return s;
}

Statement buildUpdate(const TableDescription &table, const ColumnValues &values, const std::optional<Expr> &where) {
    requireKnownColumns(table, values);
    table.validateIntegrity(values, false);
    Statement s;
    if (values.isEmpty())
        return s;
    QStringList assignments;
    for (const auto &c : table.columns()) {
        if (const SqlValue *v = values.find(QLatin1String(c.name))) {
            assignments << quoteIdentifier(QString::fromLatin1(c.name)) + QStringLiteral(" = ?");
            s.args.push_back(*v);
        }
    }
    // Reached when the set holds just an undeclared rowid, which passes the check but yields no
    // assignment. Callers get an empty statement, as for an empty set.
    if (assignments.isEmpty())
        return {};
    s.sql = QStringLiteral("UPDATE %1 SET %2")
                .arg(quoteIdentifier(table.actualTableName()), assignments.join(QStringLiteral(", ")));
    appendWhere(s, where);
    return s;
}

Statement buildDelete(const TableDescription &table, const std::optional<Expr> &where) {
    Statement s{QStringLiteral("DELETE FROM ") + quoteIdentifier(table.actualTableName()), {}};
    appendWhere(s, where);
    return s;
}

Statement buildSelect(const TableDescription &table, const Query &query) {
    QStringList names;
    for (const auto &c : table.columns())
        names << quoteIdentifier(QString::fromLatin1(c.name));
    Statement s{QStringLiteral("SELECT %1 FROM %2")
                    .arg(names.join(QStringLiteral(", ")), quoteIdentifier(table.actualTableName())),
                {}};
    appendWhere(s, query.where);
    if (!query.orderBy.empty()) {
        QStringList terms;
        for (const auto &t : query.orderBy)
            terms << t.sql;
        s.sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    // SQLite accepts OFFSET only after LIMIT, and a negative limit means no limit. An offset of 20
    // alone therefore becomes LIMIT ? OFFSET ? with -1 and 20.
    if (query.limit || query.offset) {
        s.sql += QStringLiteral(" LIMIT ?");
        s.args.push_back(query.limit.value_or(-1));
        if (query.offset) {
            s.sql += QStringLiteral(" OFFSET ?");
            s.args.push_back(*query.offset);
        }
    }
    return s;
}

Statement buildCount(const TableDescription &table, const std::optional<Expr> &where) {
    Statement s{QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table.actualTableName()), {}};
    appendWhere(s, where);
    return s;
}

} // namespace kestrin::sql
