/*
 * Turns table declarations into DDL, checks values before a write, and supplies the per-type JSON
 * and text conversions that the row templates in the header call. Column definitions are composed
 * in one place and shared by CREATE TABLE and ADD COLUMN, so both paths produce the same column.
 * Names are quoted wherever they enter SQL. Lookups and checks walk the columns in declaration
 * order.
 */
#include "table.h"

namespace kestrin::sql {

// Doubling an inner quote is SQL's own escape: a"b becomes "a""b". Without it the name would end
// early.
QString quoteIdentifier(const QString &name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString ColumnDecl::definition() const {
    const QString quoted = quoteIdentifier(QString::fromLatin1(name));
    QString out = quoted;
    // Whole numbers, booleans and date-times all share INTEGER; the declared SqlType decides how a
    // cell is read.
    out += (type == SqlType::Text) ? QStringLiteral(" TEXT") : (type == SqlType::Real) ? QStringLiteral(" REAL")
                                                                                        : QStringLiteral(" INTEGER");
    out += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (autoIncrementKey)
        out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    // The default is pasted in as SQL, so a text default must carry its own single quotes in the
    // declaration.
    if (sqlDefault)
        out += QStringLiteral(" DEFAULT ") + QString::fromLatin1(sqlDefault);
    // A nullable boolean still accepts NULL, because a CHECK that evaluates to NULL passes in
    // SQLite.
    if (type == SqlType::Boolean)
        out += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted);
    return out;
}

TableDescription::TableDescription(QString sqlName, std::vector<ColumnDecl> columns, QStringList primaryKey)
    : m_name(std::move(sqlName)), m_columns(std::move(columns)), m_primaryKey(std::move(primaryKey)) {}

QStringList TableDescription::columnNames() const {
    QStringList out;
    for (const auto &c : m_columns)
        out << QString::fromLatin1(c.name);
    return out;
}

// The pointer refers into this description's own column list and must not outlive it.
const ColumnDecl *TableDescription::column(const QString &name) const {
    for (const auto &c : m_columns)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

QString TableDescription::createStatement() const {
    QStringList parts;
    bool keyOnColumn = false;
    for (const auto &c : m_columns) {
        parts << c.definition();
        keyOnColumn = keyOnColumn || c.autoIncrementKey;
    }
    // A table may have just one primary key. When a column definition already carries PRIMARY KEY
    // AUTOINCREMENT, a second clause would make SQLite reject the statement.
    if (!keyOnColumn && !m_primaryKey.isEmpty()) {
        QStringList keys;
        for (const auto &k : m_primaryKey)
            keys << quoteIdentifier(k);
        parts << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);")
        .arg(quoteIdentifier(m_name), parts.join(QStringLiteral(", ")));
}

QString TableDescription::addColumnStatement(const QString &columnName) const {
    const ColumnDecl *c = column(columnName);
    if (!c)
        throw std::logic_error("unknown column " + columnName.toStdString() + " of " + m_name.toStdString());
    // The definition is used unchanged, so SQLite's limits on ADD COLUMN apply: no PRIMARY KEY,
    // and on a table with rows a NOT NULL column needs a non-null default.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(quoteIdentifier(m_name), c->definition());
}

std::vector<InvalidDataError::Failure> TableDescription::integrityFailures(const ColumnValues &values,
                                                                           bool isInserting) const {
    std::vector<InvalidDataError::Failure> out;
    for (const auto &c : m_columns) {
        const SqlValue *v = values.find(QLatin1String(c.name));
        if (v) {
            // An explicit null fails even where a default exists, since defaults stand in only for
            // columns left out.
            if (isNull(*v) && !c.nullable)
                out.push_back({QString::fromLatin1(c.field), InvalidDataError::Reason::NullInNonNullable});
        } else if (isInserting && c.required()) {
            // Updates may omit any column, so a missing one counts only on insert.
            out.push_back({QString::fromLatin1(c.field), InvalidDataError::Reason::MissingRequired});
        }
    }
    return out;
}

void TableDescription::validateIntegrity(const ColumnValues &values, bool isInserting) const {
    auto failures = integrityFailures(values, isInserting);
    if (!failures.empty())
        throw InvalidDataError(m_name, std::move(failures));
}

const ColumnDecl *TableDescription::column(QLatin1String name) const {
    for (const auto &c : m_columns)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

size_t qHash(const TableDescription &table, size_t seed) {
    return ::qHash(table.aliasedName(), ::qHash(table.actualTableName(), seed));
}

namespace detail {

nlohmann::ordered_json fieldJson(const QString &v) { return v.toStdString(); }
nlohmann::ordered_json fieldJson(qint64 v) { return v; }
nlohmann::ordered_json fieldJson(bool v) { return v; }
nlohmann::ordered_json fieldJson(double v) { return v; }
// JSON carries milliseconds while the column stores whole seconds: 1.5 seconds after the epoch is
// 1500 here but 1 in the table.
nlohmann::ordered_json fieldJson(const QDateTime &v) { return v.toMSecsSinceEpoch(); }

QString fieldText(const QString &v) { return v; }
QString fieldText(qint64 v) { return QString::number(v); }
QString fieldText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString fieldText(double v) { return QString::number(v); }
QString fieldText(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }

// Called by readRowWith() for a missing cell as well as for a NULL one, so the message can also
// mean that the select left the column out.
void throwNullInNonNullable(const char *table, const char *column) {
    throw RowReadError(QStringLiteral("Unexpected NULL in non-nullable column %1 of %2")
                           .arg(QString::fromLatin1(column), QString::fromLatin1(table)));
}

} // namespace detail
} // namespace kestrin::sql
