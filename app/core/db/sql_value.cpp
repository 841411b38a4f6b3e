/*
 * Converts SQLite cells to C++ values and date-times back, keeps the column map that writes are
 * built from, and composes the error texts. The readers try the variant's alternatives in turn,
 * the natural type first, and fall back to an empty or zero value instead of throwing. Column maps
 * are vectors searched linearly; set() keeps their names unique, and comparison depends on that. A
 * result row finds the position of a name in its shared column list, then takes the cell at that
 * position.
 */
#include "sql_value.h"

#include <QHash>

namespace kestrin::sql {

QString describe(const SqlValue &v) {
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(qint64 i) const { return QString::number(i); }
        // QString::number keeps six significant digits by default, so 1234567.0 comes out as
        // 1.23457e+06. That suits diagnostics but does not round-trip.
        QString operator()(double d) const { return QString::number(d); }
        QString operator()(const QString &s) const { return s; }
        QString operator()(const QByteArray &b) const { return QStringLiteral("<%1 bytes>").arg(b.size()); }
    };
    return std::visit(Visitor{}, v);
}

QString SqlTraits<QString>::fromSql(const SqlValue &v) {
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v))
        return QString::number(*d);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    // Only NULL gets here. The result is a null QString, which toSql() would write back as empty
    // text, not as NULL.
    return {};
}

qint64 SqlTraits<qint64>::fromSql(const SqlValue &v) {
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    // The cast cuts towards zero: 2.9 reads as 2 and -2.9 as -2.
    if (const auto *d = std::get_if<double>(&v))
        return qint64(*d);
    // Text that is not a whole number gives 0, the same result as NULL or a blob below.
    if (const auto *s = std::get_if<QString>(&v))
        return s->toLongLong();
    return 0;
}

double SqlTraits<double>::fromSql(const SqlValue &v) {
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto *s = std::get_if<QString>(&v))
        return s->toDouble();
    return 0;
}

SqlValue SqlTraits<QDateTime>::toSql(const QDateTime &v) {
    if (!v.isValid())
        throw std::invalid_argument("an invalid date-time cannot be stored");
    // Whole seconds, the fraction dropped (towards the earlier second).
    const qint64 ms = v.toMSecsSinceEpoch();
    // Division truncates towards zero, so negative times are negated and rounded up first: -1 ms
    // gives -((1 + 999) / 1000) = -1, and -1000 ms gives -(1999 / 1000) = -1. A plain division
    // would turn -1 ms into 0, a later second.
    return qint64(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

// --- ColumnValues -------------------------------------------------------------

void ColumnValues::set(QLatin1String column, SqlValue value) {
    // Replacing in place keeps the column's original position and stops a name from appearing
    // twice.
    for (auto &[name, v] : m_entries) {
        if (name == column) {
            v = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(column, std::move(value));
}

const SqlValue *ColumnValues::find(QLatin1String column) const {
    for (const auto &[name, v] : m_entries)
        if (name == column)
            return &v;
    return nullptr;
}

const SqlValue *ColumnValues::find(const QString &column) const {
    for (const auto &[name, v] : m_entries)
        if (column == name)
            return &v;
    return nullptr;
}

QStringList ColumnValues::columns() const {
    QStringList out;
    for (const auto &e : m_entries)
        out << QString(e.first);
    return out;
}

bool ColumnValues::operator==(const ColumnValues &o) const {
    // With equal sizes and unique names, finding each of our columns in the other map is enough;
    // no second pass the other way is needed.
    if (m_entries.size() != o.m_entries.size())
        return false;
    for (const auto &[name, v] : m_entries) {
        const SqlValue *other = o.find(name);
        // A missing column (nullptr) differs from one that is present and holds NULL.
        if (!other || *other != v)
            return false;
    }
    return true;
}

size_t qHash(const SqlValue &value, size_t seed) {
    struct Visitor {
        size_t seed;
        size_t operator()(std::monostate) const { return ::qHash(0, seed); }
        size_t operator()(qint64 i) const { return ::qHash(i, seed); }
        size_t operator()(double d) const { return ::qHash(d, seed); }
        size_t operator()(const QString &s) const { return ::qHash(s, seed); }
        size_t operator()(const QByteArray &b) const { return ::qHash(b, seed); }
    };
    return std::visit(Visitor{seed}, value);
}

size_t qHash(const ColumnValues &values, size_t seed) {
    // Order-independent, as equality is.
    size_t h = seed;
    // The value's hash seeds the name's hash, so swapping the values of two columns changes the
    // terms. Adding the terms up makes their order irrelevant.
    for (const auto &[name, v] : values.entries())
        h += ::qHash(name, qHash(v, 0));
    return h;
}

const SqlValue *ResultRow::find(const QString &column) const {
    if (!columns)
        return nullptr;
    // The position in the name list indexes the cells, so both lists must run in parallel. With a
    // repeated name the first one wins.
    const qsizetype i = columns->indexOf(column);
    return i < 0 ? nullptr : &values[size_t(i)];
}

// --- Errors ---------------------------------------------------------------------

DatabaseError::DatabaseError(int code, int extendedCode, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code), m_extendedCode(extendedCode) {}

QString InvalidDataError::reasonText(Reason reason) {
    switch (reason) {
    case Reason::MissingRequired:
        return QStringLiteral("a value is required but none was given");
    case Reason::NullInNonNullable:
        return QStringLiteral("null given for a column that cannot hold null");
    }
    return {};
}

static std::string invalidDataMessage(const QString &table, const std::vector<InvalidDataError::Failure> &failures) {
    QStringList parts;
    for (const auto &f : failures)
        parts << f.field + QStringLiteral(": ") + InvalidDataError::reasonText(f.reason);
    return (QStringLiteral("Invalid data for %1: ").arg(table) + parts.join(QStringLiteral("; "))).toStdString();
}

// The base class is initialised before the member, so the message is composed while the failures
// are still in the parameter; only then are they moved.
InvalidDataError::InvalidDataError(const QString &table, std::vector<Failure> failures)
    : std::runtime_error(invalidDataMessage(table, failures)), m_failures(std::move(failures)) {}

} // namespace kestrin::sql
