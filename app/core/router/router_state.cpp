/*
 * Holds the result of one navigation as plain values and answers typed questions about it. The
 * constructor reduces a wrapped extra value to an ordinary variant, and the extra readers depend
 * on that, since they compare the stored type exactly. The readers for the extra object and for
 * values inside a map share the same helpers, so both accept the same types.
 */
#include "router_state.h"

#include <QJSValue>

namespace kestrin {

RouterState::RouterState(QString uri, QString matchedLocation, QString fullPath,
                         QHash<QString, QString> pathParameters, QList<std::pair<QString, QString>> query,
                         QVariant extra, QString error)
    : m_uri(std::move(uri)), m_matchedLocation(std::move(matchedLocation)), m_fullPath(std::move(fullPath)),
      m_pathParameters(std::move(pathParameters)), m_query(std::move(query)), m_extra(std::move(extra)),
      m_error(std::move(error)) {
    // Values handed over from QML may arrive wrapped; unwrap them once here.
    if (m_extra.metaType() == QMetaType::fromType<QJSValue>())
        m_extra = m_extra.value<QJSValue>().toVariant();
}

std::optional<QString> RouterState::queryParameter(const QString &name) const {
    // The list keeps repeated names in order, so for a=1 followed by a=2 the scan stops at 1.
    for (const auto &[k, v] : m_query) {
        if (k == name)
            return v;
    }
    return std::nullopt;
}

QHash<QString, QString> RouterState::queryParameters() const {
    QHash<QString, QString> out;
    for (const auto &[k, v] : m_query) {
        // QHash::insert overwrites, so without this test the last repeat would win and disagree
        // with queryParameter.
        if (!out.contains(k))
            out.insert(k, v);
    }
    return out;
}

namespace {
std::optional<QString> asString(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString();
    return std::nullopt;
}
// The exact type test matters because toBool would turn the number 1 into true; here it gives
// none.
std::optional<bool> asBool(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool();
    return std::nullopt;
}
std::optional<QDateTime> asDateTime(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime();
    // A bare date counts as the first moment of that day in local time.
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().startOfDay();
    return std::nullopt;
}
} // namespace

std::optional<QString> RouterState::extraString() const { return asString(m_extra); }
std::optional<bool> RouterState::extraBool() const { return asBool(m_extra); }
std::optional<QDateTime> RouterState::extraDateTime() const { return asDateTime(m_extra); }
std::optional<QVariantMap> RouterState::extraMap() const {
    if (m_extra.metaType() == QMetaType::fromType<QVariantMap>())
        return m_extra.toMap();
    // A hash is copied into a map, so callers handle one container type, ordered by key.
    if (m_extra.metaType() == QMetaType::fromType<QVariantHash>()) {
        QVariantMap out;
        const auto h = m_extra.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }
    return std::nullopt;
}

// A missing key and a value of another type both give none, so the caller cannot tell them apart.
std::optional<QString> RouterState::stringIn(const QVariantMap &map, const QString &key) {
    return map.contains(key) ? asString(map.value(key)) : std::nullopt;
}
std::optional<bool> RouterState::boolIn(const QVariantMap &map, const QString &key) {
    return map.contains(key) ? asBool(map.value(key)) : std::nullopt;
}
std::optional<QDateTime> RouterState::dateTimeIn(const QVariantMap &map, const QString &key) {
    return map.contains(key) ? asDateTime(map.value(key)) : std::nullopt;
}

} // namespace kestrin
