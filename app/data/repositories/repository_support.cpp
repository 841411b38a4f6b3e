#include "data/repositories/repository_support.h"

#include "state/async_value.h"

#include <QDebug>

namespace kestrin::repo {

std::vector<Json> rowsOf(const Json &answer) {
    if (!answer.is_array())
        throw RecordFormatError("the backend answered no list of rows");
    std::vector<Json> rows;
    rows.reserve(answer.size());
    for (const Json &r : answer) {
        if (!r.is_object())
            throw RecordFormatError("the backend answered a row that is not an object");
        rows.push_back(r);
    }
    return rows;
}

void logFailure(const QString &prefix, const std::exception_ptr &error) {
    qDebug().noquote() << prefix + errorMessage(error);
}

QString idOf(const Json &row) {
    return row::requireText(row, "id");
}

QString schoolScope(const QString &schoolId) {
    return QStringLiteral("school:") + schoolId;
}

QString classScope(const QString &classId) {
    return QStringLiteral("class:") + classId;
}

QString threadScope(const QString &threadId) {
    return QStringLiteral("thread:") + threadId;
}

} // namespace kestrin::repo
