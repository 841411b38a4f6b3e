#pragma once

// A request to a child's parents to bring something the child has run out of.

#include "data/models/row_reader.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrin {

enum class SupplyItem { Nappies, SpareClothes, Sunscreen, WetWipes, Bottles, Food, Other };

// The stored value ("nappies", "spare_clothes", ...); any other text reads as Nappies.
SupplyItem supplyItemFromString(const QString &text);
QString supplyItemValue(SupplyItem item);

struct SupplyRequest {
    QString id;
    SupplyItem item = SupplyItem::Nappies;
    std::optional<QString> customItem;
    std::optional<QString> notes;
    QDateTime createdAt; // with the offset it was sent with

    static SupplyRequest fromMap(const Json &row);

    // The supply_requests row the request sheet inserts for one item: the
    // own name only for Other and only when not blank, the note trimmed or null.
    static Json insertMap(const QString &schoolId, const QString &childId, const std::optional<QString> &requestedBy,
                          SupplyItem item, const QString &customItem, const QString &notes);

    bool operator==(const SupplyRequest &) const = default;
};

} // namespace kestrin
