/*
 * Throws for calls to layers this platform lacks, and recognises sign-in callback links by scheme
 * and parameters.
 */
#include "platform_services.h"
#include "platform_registry.h"

#include <QUrlQuery>

namespace kestrin {

void UnavailableService::call(const QString &method) const {
    throw PlatformUnavailableError(m_name + QLatin1Char('.') + method);
}

bool isSignInCallbackLink(const QUrl &link, const QString &scheme) {
    if (!link.isValid() || link.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return false;
    const QUrlQuery query(link);
    // The fragment is parsed like a query but searched for error_description only:
    // "#error_description=x" matches, "#code=x" alone does not.
    QUrlQuery fragment(link.fragment());
    return query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error")) ||
           query.hasQueryItem(QStringLiteral("error_description")) ||
           fragment.hasQueryItem(QStringLiteral("error_description"));
}

} // namespace kestrin

#include "moc_auto_updater.cpp"
