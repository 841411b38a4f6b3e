#pragma once

// Filters, orderings and query options of the typed statements.
//
// Column names come from the table descriptions (never from outside input)
// and every value is a bound parameter, so a filter cannot change the shape
// of the statement it is used in.
//
//   const auto &t = db.entityCache();
//   auto rows = co_await db.select(t, {.where = t.entityType.equals(kind) && t.scopeKey.isNull(),
//                                      .orderBy = {t.updatedAt.desc()},
//                                      .limit = 50});

#include "sql_value.h"

#include <optional>
#include <vector>

namespace kestrin::sql {

// A boolean SQL expression with its bound values.
class Expr {
public:
    explicit Expr(QString sql, std::vector<SqlValue> args = {}) : m_sql(std::move(sql)), m_args(std::move(args)) {}

    const QString &sql() const { return m_sql; }
    const std::vector<SqlValue> &args() const { return m_args; }

    friend Expr operator&&(const Expr &a, const Expr &b);
    friend Expr operator||(const Expr &a, const Expr &b);
    friend Expr operator!(const Expr &a);

private:
    QString m_sql;
    std::vector<SqlValue> m_args;
};

struct OrderingTerm {
    QString sql;
};

// Options of a select: filter, ordering, limit and offset.
struct Query {
    std::optional<Expr> where{};
    std::vector<OrderingTerm> orderBy{};
    std::optional<qint64> limit{};
    std::optional<qint64> offset{};
};

QString quoteIdentifier(const QString &name);

// A column of a table, typed by its field's value type.
template<class T>
class Column {
public:
    explicit Column(QString name) : m_name(std::move(name)), m_quoted(quoteIdentifier(m_name)) {}

    const QString &name() const { return m_name; }

    Expr equals(const T &v) const { return binary(QStringLiteral(" = ?"), v); }
    Expr notEquals(const T &v) const { return binary(QStringLiteral(" <> ?"), v); }
    Expr lessThan(const T &v) const { return binary(QStringLiteral(" < ?"), v); }
    Expr lessOrEqual(const T &v) const { return binary(QStringLiteral(" <= ?"), v); }
    Expr greaterThan(const T &v) const { return binary(QStringLiteral(" > ?"), v); }
    Expr greaterOrEqual(const T &v) const { return binary(QStringLiteral(" >= ?"), v); }
    Expr isNull() const { return Expr(m_quoted + QStringLiteral(" IS NULL")); }
    Expr isNotNull() const { return Expr(m_quoted + QStringLiteral(" IS NOT NULL")); }
    Expr isIn(const std::vector<T> &values) const {
        if (values.empty())
            return Expr(QStringLiteral("0"));
        QStringList marks;
        std::vector<SqlValue> args;
        for (const auto &v : values) {
            marks << QStringLiteral("?");
            args.push_back(SqlTraits<T>::toSql(v));
        }
        return Expr(m_quoted + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                    std::move(args));
    }

    OrderingTerm asc() const { return {m_quoted + QStringLiteral(" ASC")}; }
    OrderingTerm desc() const { return {m_quoted + QStringLiteral(" DESC")}; }

private:
    Expr binary(const QString &op, const T &v) const { return Expr(m_quoted + op, {SqlTraits<T>::toSql(v)}); }

    QString m_name;
    QString m_quoted;
};

} // namespace kestrin::sql
