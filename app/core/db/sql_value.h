#pragma once

// Values as they travel between the app and SQLite.
//
// SqlValue is one bound parameter or one result cell. SqlTraits<T> converts
// the C++ type of a field to and from it, following the storage conventions
// of the local store: text as TEXT, whole numbers as INTEGER, booleans as
// INTEGER 0/1 (0 reads false, anything else true), date-times as INTEGER
// whole seconds since the Unix epoch (fraction dropped), read back as local
// time.
//
// sql::Value<T> is one column of a companion (a partial row): absent, present
// with a value, or present and null.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace kestrin::sql {

using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue &v) { return std::holds_alternative<std::monostate>(v); }
// A short text of a value for diagnostics.
QString describe(const SqlValue &v);

enum class SqlType { Text, Integer, Boolean, DateTime, Real };

template<class T>
struct SqlTraits;

template<>
struct SqlTraits<QString> {
    static constexpr SqlType type = SqlType::Text;
    static SqlValue toSql(const QString &v) { return v.isNull() ? QString(QLatin1String("")) : v; }
    static QString fromSql(const SqlValue &v);
};

template<>
struct SqlTraits<qint64> {
    static constexpr SqlType type = SqlType::Integer;
    static SqlValue toSql(qint64 v) { return v; }
    static qint64 fromSql(const SqlValue &v);
};

template<>
struct SqlTraits<bool> {
    static constexpr SqlType type = SqlType::Boolean;
    static SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
    static bool fromSql(const SqlValue &v) { return SqlTraits<qint64>::fromSql(v) != 0; }
};

template<>
struct SqlTraits<double> {
    static constexpr SqlType type = SqlType::Real;
    static SqlValue toSql(double v) { return v; }
    static double fromSql(const SqlValue &v);
};

template<>
struct SqlTraits<QDateTime> {
    static constexpr SqlType type = SqlType::DateTime;
    // Whole seconds; an invalid date-time is refused rather than stored as garbage.
    static SqlValue toSql(const QDateTime &v);
    static QDateTime fromSql(const SqlValue &v) {
        return QDateTime::fromSecsSinceEpoch(SqlTraits<qint64>::fromSql(v), Qt::LocalTime);
    }
};

// Turns any C++ value of a supported type into a bound parameter.
template<class T>
SqlValue toSqlValue(const T &v) {
    return SqlTraits<T>::toSql(v);
}
template<class T>
SqlValue toSqlValue(const std::optional<T> &v) {
    return v ? SqlTraits<T>::toSql(*v) : SqlValue{};
}
inline SqlValue toSqlValue(const char *v) { return QString::fromUtf8(v); }
inline SqlValue toSqlValue(int v) { return qint64(v); }
inline SqlValue toSqlValue(std::nullptr_t) { return SqlValue{}; }
inline SqlValue toSqlValue(const SqlValue &v) { return v; }

// One column of a companion: absent (an insert takes the default, an update
// leaves the column alone), present with a value, or present and null.
template<class T>
class Value {
public:
    Value() = default;
    Value(T v) : m_state(State::Present), m_value(std::move(v)) {}
    Value(std::nullopt_t) : m_state(State::Null) {}
    Value(std::nullptr_t) : m_state(State::Null) {}
    Value(std::optional<T> v) : m_state(v ? State::Present : State::Null), m_value(std::move(v)) {}
    template<class U>
        requires(!std::same_as<std::remove_cvref_t<U>, T> && !std::same_as<std::remove_cvref_t<U>, Value> &&
                 !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::same_as<std::remove_cvref_t<U>, std::nullptr_t> &&
                 !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && std::constructible_from<T, U>)
    Value(U &&v) : m_state(State::Present), m_value(T(std::forward<U>(v))) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool present() const { return m_state != State::Absent; }
    bool isNull() const { return m_state == State::Null; }
    // The value; only meaningful when present and not null.
    const T &value() const { return *m_value; }
    std::optional<T> toOptional() const { return m_value; }

    SqlValue toSql() const { return isNull() || !present() ? SqlValue{} : SqlTraits<T>::toSql(*m_value); }

    bool operator==(const Value &o) const { return m_state == o.m_state && toSql() == o.toSql(); }

private:
    enum class State { Absent, Null, Present };
    State m_state = State::Absent;
    std::optional<T> m_value;
};

// Column values in column order, keyed by SQL column name. The names are the
// declared ones (strings with static storage), so no key is ever copied.
class ColumnValues {
public:
    void set(QLatin1String column, SqlValue value);
    bool contains(QLatin1String column) const { return find(column) != nullptr; }
    bool contains(const QString &column) const { return find(column) != nullptr; }
    const SqlValue *find(QLatin1String column) const;
    const SqlValue *find(const QString &column) const;
    const std::vector<std::pair<QLatin1String, SqlValue>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    QStringList columns() const;

    bool operator==(const ColumnValues &o) const;

private:
    std::vector<std::pair<QLatin1String, SqlValue>> m_entries;
};
size_t qHash(const ColumnValues &values, size_t seed = 0);
size_t qHash(const SqlValue &value, size_t seed = 0);

// A result row: column names with their values, in select order.
struct ResultRow {
    std::shared_ptr<const QStringList> columns;
    std::vector<SqlValue> values;

    // The value of a column by name; nullptr when the result has no such column.
    const SqlValue *find(const QString &column) const;
};

// ---------------------------------------------------------------------------
// Errors.

// An error reported by SQLite (including a violated constraint).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, int extendedCode, const QString &message);
    explicit DatabaseError(const QString &message) : DatabaseError(1, 1, message) {}
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

// A write refused before it reached SQLite: each failing field with its reason, in column order.
class InvalidDataError : public std::runtime_error {
public:
    enum class Reason { MissingRequired, NullInNonNullable };
    struct Failure {
        QString field;
        Reason reason;
        bool operator==(const Failure &) const = default;
    };
    InvalidDataError(const QString &table, std::vector<Failure> failures);
    const std::vector<Failure> &failures() const { return m_failures; }
    static QString reasonText(Reason reason);

private:
    std::vector<Failure> m_failures;
};

// A row was read that breaks the table's declaration (a NULL in a NOT NULL column).
class RowReadError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A select that had to answer exactly one row (or at most one) found another count.
class RowCountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement issued after close().
class DatabaseClosedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kestrin::sql
