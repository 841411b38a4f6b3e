#include "statements.h"

namespace kestrin::sql {

namespace {
const QString kRowid = QStringLiteral("rowid");

void appendWhere(Statement &s, const std::optional<Expr> &where) {
    if (!where)
        return;
    s.sql += QStringLiteral(" WHERE ") + where->sql();
    s.args.insert(s.args.end(), where->args().begin(), where->args().end());
}

void requireKnownColumns(const TableDescription &table, const ColumnValues &values) {
    for (const auto &[name, v] : values.entries()) {
        if (name != kRowid && !table.column(name))
            throw std::logic_error("no column " + name.toStdString() + " in " + table.actualTableName().toStdString());
    }
}
} // namespace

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
    requireKnownColumns(table, values);
    table.validateIntegrity(values, true);

    QStringList names;
    QStringList marks;
    Statement s;
    for (const auto &c : table.columns()) {
        const QString name = QString::fromLatin1(c.name);
        const SqlValue *v = values.find(name);
        if (v) {
            s.args.push_back(*v);
        } else if (c.defaultsToNow) {
            s.args.push_back(SqlTraits<QDateTime>::toSql(now));
        } else {
            continue;
        }
        names << quoteIdentifier(name);
        marks << QStringLiteral("?");
    }
    if (const SqlValue *rowid = values.find(kRowid)) {
        names << kRowid;
        marks << QStringLiteral("?");
        s.args.push_back(*rowid);
    }

    const QString target = quoteIdentifier(table.actualTableName());
    if (names.isEmpty())
        s.sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
    else
        s.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));

    if (mode == InsertMode::InsertOrUpdate) {
        QStringList keys;
        for (const auto &k : table.primaryKey())
            keys << quoteIdentifier(k);
        // Only the columns the companion gives: a current-time default is not applied to the update.
        QStringList assignments;
        for (const auto &c : table.columns()) {
            const QString name = QString::fromLatin1(c.name);
            if (values.contains(name))
                assignments << QStringLiteral("%1 = \"excluded\".%1").arg(quoteIdentifier(name));
        }
        s.sql += QStringLiteral(" ON CONFLICT(%1) DO ").arg(keys.join(QStringLiteral(", ")));
        s.sql += assignments.isEmpty() ? QStringLiteral("NOTHING")
                                       : QStringLiteral("UPDATE SET ") + assignments.join(QStringLiteral(", "));
    }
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
        const QString name = QString::fromLatin1(c.name);
        if (const SqlValue *v = values.find(name)) {
            assignments << quoteIdentifier(name) + QStringLiteral(" = ?");
            s.args.push_back(*v);
        }
    }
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
