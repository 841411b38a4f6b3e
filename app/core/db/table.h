#pragma once

// Table descriptions, row classes and companions.
//
// Each table is declared once as a RowSchema (its SQL name, primary key and
// one RowField per column, in column order) and, when it is written, a
// CompanionSchema (one CompanionField per column). From these come, without
// further code per table:
//   - the table description (columns, primary key, CREATE statement,
//     integrity check, reading a result row into a row value),
//   - equality, hash, column map, JSON and diagnostic text of rows,
//   - equality, hash and column map of companions.

#include "expression.h"
#include "sql_value.h"

#include <QDebug>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace kestrin::sql {

// The declaration of one column.
struct ColumnDecl {
    const char *name = nullptr;  // SQL name, e.g. "child_id"
    const char *field = nullptr; // field name, e.g. "childId"
    SqlType type = SqlType::Text;
    bool nullable = false;
    const char *sqlDefault = nullptr; // SQL text of a constant DEFAULT clause
    bool defaultsToNow = false;       // the insert fills in the current time when absent
    bool autoIncrementKey = false;    // INTEGER PRIMARY KEY AUTOINCREMENT

    // A NOT NULL column without a default of either kind must be given on insert.
    constexpr bool required() const { return !nullable && !sqlDefault && !defaultsToNow && !autoIncrementKey; }
    QString definition() const;
};

// Builders for readable declarations.
namespace col {
constexpr ColumnDecl text(const char *name, const char *field) { return {name, field, SqlType::Text}; }
constexpr ColumnDecl integer(const char *name, const char *field) { return {name, field, SqlType::Integer}; }
constexpr ColumnDecl boolean(const char *name, const char *field) { return {name, field, SqlType::Boolean}; }
constexpr ColumnDecl dateTime(const char *name, const char *field) { return {name, field, SqlType::DateTime}; }
constexpr ColumnDecl nullable(ColumnDecl d) { return d.nullable = true, d; }
constexpr ColumnDecl withDefault(ColumnDecl d, const char *sql) { return d.sqlDefault = sql, d; }
constexpr ColumnDecl defaultsToNow(ColumnDecl d) { return d.defaultsToNow = true, d; }
constexpr ColumnDecl autoIncrementKey(ColumnDecl d) { return d.autoIncrementKey = true, d; }
} // namespace col

// The description of one table, shared by every typed table.
class TableDescription {
public:
    TableDescription(QString sqlName, std::vector<ColumnDecl> columns, QStringList primaryKey);
    virtual ~TableDescription() = default;

    const QString &actualTableName() const { return m_name; }
    // The alias when one was given, else the SQL name.
    QString aliasedName() const { return m_alias.isEmpty() ? m_name : m_alias; }
    const std::vector<ColumnDecl> &columns() const { return m_columns; }
    QStringList columnNames() const;
    const QStringList &primaryKey() const { return m_primaryKey; }
    const ColumnDecl *column(const QString &name) const;
    const ColumnDecl *column(QLatin1String name) const;

    // CREATE TABLE IF NOT EXISTS with every column in declaration order.
    QString createStatement() const;
    // ALTER TABLE ... ADD COLUMN for one declared column.
    QString addColumnStatement(const QString &column) const;

    // Checks a companion's values before a write: a null for a NOT NULL
    // column, and (on insert) a required column that is missing. Reports are
    // keyed by field name, in column order.
    std::vector<InvalidDataError::Failure> integrityFailures(const ColumnValues &values, bool isInserting) const;
    // Throws InvalidDataError when integrityFailures() reports anything.
    void validateIntegrity(const ColumnValues &values, bool isInserting) const;

    bool operator==(const TableDescription &o) const {
        return typeid(*this) == typeid(o) && aliasedName() == o.aliasedName();
    }

protected:
    void setAlias(QString alias) { m_alias = std::move(alias); }

private:
    QString m_name;
    QString m_alias;
    std::vector<ColumnDecl> m_columns;
    QStringList m_primaryKey;
};
size_t qHash(const TableDescription &table, size_t seed = 0);

// ---------------------------------------------------------------------------
// Declaring rows and companions.

template<class R>
struct FieldType {
    using type = R;
    static constexpr bool optional = false;
};
template<class T>
struct FieldType<std::optional<T>> {
    using type = T;
    static constexpr bool optional = true;
};

template<class Row, class R>
struct RowField {
    ColumnDecl decl;
    R Row::*member;
};

template<class Comp, class T>
struct CompanionField {
    const char *column;
    Value<T> Comp::*member;
};

// Specialised once per row class: tableName, rowClass, primaryKey, fields.
template<class Row>
struct RowSchema;
// Specialised once per companion: companionClass, fields, hasRowid.
template<class Comp>
struct CompanionSchema;

template<class Row>
concept SchemaRow = requires { RowSchema<Row>::fields; };
template<class Comp>
concept SchemaCompanion = requires { CompanionSchema<Comp>::fields; };

namespace detail {
template<class Row>
consteval bool fieldTypesMatch() {
    return std::apply(
        [](const auto &...f) {
            return ((SqlTraits<typename FieldType<std::remove_cvref_t<decltype(std::declval<Row>().*(f.member))>>::type>::type ==
                         f.decl.type &&
                     FieldType<std::remove_cvref_t<decltype(std::declval<Row>().*(f.member))>>::optional == f.decl.nullable) &&
                    ...);
        },
        RowSchema<Row>::fields);
}

template<class T>
bool fieldEquals(const T &a, const T &b) {
    return a == b;
}
// Two date-times are equal when they are the same instant and of the same kind (local or UTC).
inline bool fieldEquals(const QDateTime &a, const QDateTime &b) { return a == b && a.timeSpec() == b.timeSpec(); }
template<class T>
bool fieldEquals(const std::optional<T> &a, const std::optional<T> &b) {
    return a.has_value() == b.has_value() && (!a || fieldEquals(*a, *b));
}

template<class T>
size_t fieldHash(const T &v, size_t seed) {
    return ::qHash(v, seed);
}
template<class T>
size_t fieldHash(const std::optional<T> &v, size_t seed) {
    return v ? fieldHash(*v, seed) : ::qHash(-1, seed);
}

nlohmann::ordered_json fieldJson(const QString &v);
nlohmann::ordered_json fieldJson(qint64 v);
nlohmann::ordered_json fieldJson(bool v);
nlohmann::ordered_json fieldJson(double v);
nlohmann::ordered_json fieldJson(const QDateTime &v);
template<class T>
nlohmann::ordered_json fieldJson(const std::optional<T> &v) {
    return v ? fieldJson(*v) : nlohmann::ordered_json(nullptr);
}

QString fieldText(const QString &v);
QString fieldText(qint64 v);
QString fieldText(bool v);
QString fieldText(double v);
QString fieldText(const QDateTime &v);
template<class T>
QString fieldText(const std::optional<T> &v) {
    return v ? fieldText(*v) : QStringLiteral("null");
}

[[noreturn]] void throwNullInNonNullable(const char *table, const char *column);
} // namespace detail

// Every declared column, in column order.
template<SchemaRow Row>
std::vector<ColumnDecl> columnDecls() {
    return std::apply([](const auto &...f) { return std::vector<ColumnDecl>{f.decl...}; }, RowSchema<Row>::fields);
}

// Reads a row value; `valueAt(index, decl)` answers the cell of a column, or
// nullptr when the result lacks it. A NULL or missing NOT NULL column fails.
template<SchemaRow Row, class Get>
Row readRowWith(Get &&valueAt) {
    Row row{};
    size_t index = 0;
    auto readOne = [&](const auto &f) {
        using R = std::remove_cvref_t<decltype(row.*(f.member))>;
        using T = typename FieldType<R>::type;
        const SqlValue *v = valueAt(index++, f.decl);
        if (!v || isNull(*v)) {
            if constexpr (FieldType<R>::optional)
                row.*(f.member) = std::nullopt;
            else
                detail::throwNullInNonNullable(RowSchema<Row>::tableName, f.decl.name);
        } else {
            row.*(f.member) = SqlTraits<T>::fromSql(*v);
        }
    };
    std::apply([&](const auto &...f) { (readOne(f), ...); }, RowSchema<Row>::fields);
    return row;
}

// Reads a row value from a result by column name (prefix + "." + name when a prefix is given).
template<SchemaRow Row>
Row readRow(const ResultRow &result, const QString &prefix = {}) {
    return readRowWith<Row>([&](size_t, const ColumnDecl &d) {
        const QString name = QString::fromLatin1(d.name);
        return result.find(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name);
    });
}

// The column map of a row: every NOT NULL column, and nullable ones that are not null.
template<SchemaRow Row>
ColumnValues toColumns(const Row &row) {
    ColumnValues out;
    auto addOne = [&](const auto &f) {
        const auto &v = row.*(f.member);
        using R = std::remove_cvref_t<decltype(v)>;
        if constexpr (FieldType<R>::optional) {
            if (v)
                out.set(QLatin1String(f.decl.name), toSqlValue(*v));
        } else {
            out.set(QLatin1String(f.decl.name), toSqlValue(v));
        }
    };
    std::apply([&](const auto &...f) { (addOne(f), ...); }, RowSchema<Row>::fields);
    return out;
}

// The JSON form of a row, keyed by field name.
template<SchemaRow Row>
nlohmann::ordered_json toJson(const Row &row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::apply([&](const auto &...f) { ((out[f.decl.field] = detail::fieldJson(row.*(f.member))), ...); },
               RowSchema<Row>::fields);
    return out;
}

// The diagnostic text of a row: RowClass(field: value, ...).
template<SchemaRow Row>
QString toString(const Row &row) {
    QStringList parts;
    std::apply([&](const auto &...f) { ((parts << QString::fromLatin1(f.decl.field) + QStringLiteral(": ") +
                                                      detail::fieldText(row.*(f.member))),
                                        ...); },
               RowSchema<Row>::fields);
    return QString::fromLatin1(RowSchema<Row>::rowClass) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// The present values of a companion, keyed by SQL column name, in column order.
template<SchemaCompanion Comp>
ColumnValues toColumns(const Comp &companion) {
    ColumnValues out;
    auto addOne = [&](const auto &f) {
        const auto &v = companion.*(f.member);
        if (v.present())
            out.set(QLatin1String(f.column), v.toSql());
    };
    std::apply([&](const auto &...f) { (addOne(f), ...); }, CompanionSchema<Comp>::fields);
    if constexpr (CompanionSchema<Comp>::hasRowid) {
        if (companion.rowid.present())
            out.set(QLatin1String("rowid"), companion.rowid.toSql());
    }
    return out;
}

template<SchemaCompanion Comp>
QString toString(const Comp &companion) {
    QStringList parts;
    for (const auto &[name, v] : toColumns(companion).entries())
        parts << QString(name) + QStringLiteral(": ") + describe(v);
    return QString::fromLatin1(CompanionSchema<Comp>::companionClass) + QLatin1Char('(') +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template<SchemaCompanion Comp>
nlohmann::ordered_json toJson(const Comp &companion) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto &[name, v] : toColumns(companion).entries()) {
        const std::string key(name.data(), size_t(name.size()));
        if (const auto *i = std::get_if<qint64>(&v))
            out[key] = *i;
        else if (const auto *d = std::get_if<double>(&v))
            out[key] = *d;
        else if (isNull(v))
            out[key] = nullptr;
        else
            out[key] = describe(v).toStdString();
    }
    return out;
}

// A table description bound to its row class and companion.
template<class Derived, SchemaRow Row, class Comp>
class TypedTable : public TableDescription {
public:
    using Data = Row;
    using Companion = Comp;

    TypedTable()
        : TableDescription(QString::fromLatin1(RowSchema<Row>::tableName), columnDecls<Row>(), primaryKeyList()) {}

    static Row map(const ResultRow &result, const QString &prefix = {}) { return readRow<Row>(result, prefix); }

    // A copy of this description under another name (as "excluded" in an upsert).
    std::unique_ptr<Derived> createAlias(const QString &alias) const {
        auto copy = std::make_unique<Derived>(static_cast<const Derived &>(*this));
        copy->setAlias(alias);
        return copy;
    }

protected:
    // The typed column of the I-th field.
    template<size_t I>
    static auto column() {
        using R = std::remove_cvref_t<decltype(std::declval<Row>().*(std::get<I>(RowSchema<Row>::fields).member))>;
        return Column<typename FieldType<R>::type>(QString::fromLatin1(std::get<I>(RowSchema<Row>::fields).decl.name));
    }

private:
    static QStringList primaryKeyList() {
        QStringList out;
        for (const char *c : RowSchema<Row>::primaryKey)
            out << QString::fromLatin1(c);
        return out;
    }
};

} // namespace kestrin::sql

namespace kestrin {

// Rows: equal when every field is equal in column order; the hash combines all fields.
template<sql::SchemaRow Row>
bool operator==(const Row &a, const Row &b) {
    if (&a == &b)
        return true;
    return std::apply([&](const auto &...f) { return (sql::detail::fieldEquals(a.*(f.member), b.*(f.member)) && ...); },
                      sql::RowSchema<Row>::fields);
}

template<sql::SchemaRow Row>
size_t qHash(const Row &row, size_t seed = 0) {
    size_t h = seed;
    std::apply([&](const auto &...f) { ((h = sql::detail::fieldHash(row.*(f.member), h)), ...); },
               sql::RowSchema<Row>::fields);
    return h;
}

template<sql::SchemaRow Row>
QDebug operator<<(QDebug dbg, const Row &row) {
    QDebugStateSaver saver(dbg);
    dbg.noquote() << sql::toString(row);
    return dbg;
}

// Companions: equal when their column maps hold the same columns with equal values.
template<sql::SchemaCompanion Comp>
bool operator==(const Comp &a, const Comp &b) {
    return sql::toColumns(a) == sql::toColumns(b);
}

template<sql::SchemaCompanion Comp>
size_t qHash(const Comp &c, size_t seed = 0) {
    return sql::qHash(sql::toColumns(c), seed);
}

} // namespace kestrin
