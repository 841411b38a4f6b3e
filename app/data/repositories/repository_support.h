#pragma once

// Small pieces every repository uses: turning a REST answer into rows,
// building records from rows, and the one debug line of a fallback.

#include "data/models/row_reader.h"

#include <QList>
#include <QString>

#include <exception>
#include <vector>

namespace kestrin::repo {

// The rows of a list answer: a JSON array of objects, else RecordFormatError.
std::vector<Json> rowsOf(const Json &answer);

// The records built from `rows`, in row order; the first row that does not
// build ends it with that error.
template<class Record>
QList<Record> buildAll(const std::vector<Json> &rows) {
    QList<Record> out;
    out.reserve(qsizetype(rows.size()));
    for (const Json &r : rows)
        out << Record::fromMap(r);
    return out;
}

// Prints `prefix` followed by the error's text as one debug line.
void logFailure(const QString &prefix, const std::exception_ptr &error);

// The "id" of a row as text (for the entity cache).
QString idOf(const Json &row);

QString schoolScope(const QString &schoolId);
QString classScope(const QString &classId);
QString threadScope(const QString &threadId);

} // namespace kestrin::repo
