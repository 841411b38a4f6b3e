#include "core/router/route_ids.h"

#include "core/backend/backend_errors.h"

#include <QRegularExpression>

namespace kestrin {

bool looksLikeRowId(const QString &id) {
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(id).hasMatch();
}

bool namesNoRow(const std::exception_ptr &error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PostgrestException &e) {
        // PGRST116: a single row was asked for and none came; 22P02: the id
        // is no row id at all.
        return e.code() == QLatin1String("PGRST116") || e.code() == QLatin1String("22P02");
    } catch (...) {
        return false;
    }
}

} // namespace kestrin
