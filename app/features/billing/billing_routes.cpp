/*
 * Builds the billing route table: screens are named by a QML module and component, while the two
 * families paths only forward to the families screens. The table is built afresh on each call and
 * shares no state. Its order matters because the router tries the routes in sequence.
 */
#include "billing_routes.h"

namespace kestrin {

std::vector<Route> billingRoutes() {
    const QString module = QStringLiteral("Kestrin.Features.Billing");
    std::vector<Route> r;
    r.push_back(Route::screen(QStringLiteral("/billing"), module, QStringLiteral("BillingHubScreen")));
    r.push_back(Route::redirectOnly(QStringLiteral("/billing/families"),
                                    [](const RouterState &) { return QStringLiteral("/families"); }));
    // Only the path parameter is carried over, so "/billing/families/42" becomes "/families/42".
    r.push_back(Route::redirectOnly(QStringLiteral("/billing/families/:familyId"), [](const RouterState &s) {
        return QStringLiteral("/families/") + s.pathParameter(QStringLiteral("familyId"));
    }));
    r.push_back(Route::screen(QStringLiteral("/billing/templates"), module, QStringLiteral("FeeTemplatesScreen")));
    r.push_back(Route::screen(QStringLiteral("/billing/settings"), module, QStringLiteral("BillingSettingsScreen")));
    r.push_back(Route::screen(QStringLiteral("/billing/invoices"), module, QStringLiteral("InvoicesScreen")));
    r.push_back(Route::screen(QStringLiteral("/billing/invoices/:id"), module, QStringLiteral("InvoiceDetailScreen"),
                              [](const RouterState &s) {
                                  // The record the caller already holds, when it passed one.
                                  const QVariant record = s.extraMap() ? QVariant(*s.extraMap()) : QVariant();
                                  // The id is passed even when a record is present. Without an
                                  // extra map, "initial" is an invalid QVariant, so the screen has
                                  // just the id to go on.
                                  return QVariantMap{{QStringLiteral("invoiceId"), s.pathParameter(QStringLiteral("id"))},
                                                     {QStringLiteral("initial"), record}};
                              }));
    r.push_back(Route::screen(QStringLiteral("/billing/overdue"), module, QStringLiteral("OverdueScreen")));
    r.push_back(Route::screen(QStringLiteral("/billing/generate"), module, QStringLiteral("GenerateInvoicesScreen")));
    return r;
}

} // namespace kestrin
