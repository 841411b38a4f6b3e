#pragma once

// What the supply-request sheet shows: the items with their labels and
// icons, a request's name and its "12 Mar · 2h ago" line, the send button's
// text and the message after a send.

#include "data/models/supply_request.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kestrin::supply {

// The items in the order of their chips.
const QList<SupplyItem> &supplyItems();
QString itemLabel(SupplyItem item);
// A Material icon name.
QString itemIcon(SupplyItem item);
// The own name of an "Other" request that has one, else the item's label.
QString displayName(const SupplyRequest &request);

// How long ago `created` was at `now`: "3d ago", "2h ago", "5m ago", each
// unit truncated. A creation time after `now` (a clock ahead of this
// machine's) counts as just now.
QString ageText(const QDateTime &created, const QDateTime &now);
// The creation day as "d MMM" in English, " · ", and the age.
QString requestSubline(const QDateTime &created, const QDateTime &now);

// "Send Request" for fewer than two items, else "Send Requests".
QString sendButtonText(int selected);
// "2 supply requests sent".
QString sentMessage(int sent);
// "<name> marked fulfilled".
QString fulfilledMessage(const QString &name);

} // namespace kestrin::supply
