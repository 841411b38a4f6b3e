#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kestrin {

// What a route sees of one navigation: the location, the values taken from
// it, and the extra object the navigating screen passed along.
class RouterState {
public:
    RouterState() = default;
    RouterState(QString uri, QString matchedLocation, QString fullPath, QHash<QString, QString> pathParameters,
                QList<std::pair<QString, QString>> query, QVariant extra, QString error = {});

    // The whole location, query included ("/incident/new?childId=c1").
    const QString &uri() const { return m_uri; }
    // The path that the route table matched, without the query.
    const QString &matchedLocation() const { return m_matchedLocation; }
    // The pattern of the deepest matched route ("/child/:childId/incidents").
    const QString &fullPath() const { return m_fullPath; }

    // A path parameter; always present when its route matched.
    QString pathParameter(const QString &name) const { return m_pathParameters.value(name); }
    const QHash<QString, QString> &pathParameters() const { return m_pathParameters; }
    // A query parameter: none when missing, the empty text when given empty.
    // When a name repeats, the first value counts.
    std::optional<QString> queryParameter(const QString &name) const;
    QHash<QString, QString> queryParameters() const;

    // The extra object as passed (invalid when none was).
    const QVariant &extra() const { return m_extra; }
    bool hasExtra() const { return m_extra.isValid() && !m_extra.isNull(); }
    // Typed views of the extra object. Each answers none when the extra object
    // is absent or of another type; a value is never converted, so a screen
    // that passed the wrong kind of object gets none rather than a guess.
    std::optional<QString> extraString() const;
    std::optional<bool> extraBool() const;
    std::optional<QVariantMap> extraMap() const;
    std::optional<QDateTime> extraDateTime() const;
    template<class T>
    std::optional<T> extraAs() const {
        if (m_extra.metaType() == QMetaType::fromType<T>())
            return m_extra.value<T>();
        return std::nullopt;
    }

    // The reason the location could not be shown (no route, a redirect loop), or empty.
    const QString &error() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }

    // Typed views of a value inside a map (the same rules as the extra object's).
    static std::optional<QString> stringIn(const QVariantMap &map, const QString &key);
    static std::optional<bool> boolIn(const QVariantMap &map, const QString &key);
    static std::optional<QDateTime> dateTimeIn(const QVariantMap &map, const QString &key);

private:
    QString m_uri;
    QString m_matchedLocation;
    QString m_fullPath;
    QHash<QString, QString> m_pathParameters;
    QList<std::pair<QString, QString>> m_query;
    QVariant m_extra;
    QString m_error;
};

} // namespace kestrin
