/*
 * Reads supply requests from rows and builds the row for a new one, translating the item between
 * its enumerator and its stored text through a single table. Reading checks some columns that the
 * record does not keep, so a malformed row fails even where its value would go unused. Writing
 * needs no record: insertMap() works from the separate values.
 */
#include "data/models/supply_request.h"

namespace kestrin {

namespace {
// Both conversions search this table, so a new item needs a row here; without one it would be
// written as "nappies".
constexpr std::pair<SupplyItem, const char *> kItems[] = {
    {SupplyItem::Nappies, "nappies"},   {SupplyItem::SpareClothes, "spare_clothes"},
    {SupplyItem::Sunscreen, "sunscreen"}, {SupplyItem::WetWipes, "wet_wipes"},
    {SupplyItem::Bottles, "bottles"},   {SupplyItem::Food, "food"},
    {SupplyItem::Other, "other"},
};
} // namespace

SupplyItem supplyItemFromString(const QString &text) {
    // The match is exact, including case: "Wet_Wipes" finds no row and reads as Nappies.
    for (const auto &[item, value] : kItems)
        if (text == QLatin1String(value))
            return item;
    return SupplyItem::Nappies;
}

QString supplyItemValue(SupplyItem item) {
    for (const auto &[i, value] : kItems)
        if (i == item)
            return QString::fromLatin1(value);
    return QStringLiteral("nappies");
}

SupplyRequest SupplyRequest::fromMap(const Json &r) {
    SupplyRequest s;
    s.id = row::requireText(r, "id");
    (void)row::requireText(r, "school_id");
    (void)row::requireText(r, "child_id");
    row::checkOptText(r, "requested_by");
    // An unknown item text falls back to Nappies, but a missing or null item throws.
    s.item = supplyItemFromString(row::requireText(r, "item"));
    s.customItem = row::optText(r, "custom_item");
    s.notes = row::optText(r, "notes");
    row::checkOptBool(r, "is_fulfilled");
    s.createdAt = row::requireDateTimeKeepOffset(r, "created_at");
    return s;
}

Json SupplyRequest::insertMap(const QString &schoolId, const QString &childId,
                              const std::optional<QString> &requestedBy, SupplyItem item, const QString &customItem,
                              const QString &notes) {
    Json m = Json::object();
    m["school_id"] = schoolId.toStdString();
    m["child_id"] = childId.toStdString();
    m["requested_by"] = row::toJson(requestedBy);
    m["item"] = supplyItemValue(item).toStdString();
    const QString own = customItem.trimmed();
    // " Wipes " is stored as "Wipes" for Other; for Food the same text is dropped and null is
    // stored.
    m["custom_item"] = (item == SupplyItem::Other && !own.isEmpty()) ? Json(own.toStdString()) : Json(nullptr);
    const QString note = notes.trimmed();
    m["notes"] = note.isEmpty() ? Json(nullptr) : Json(note.toStdString());
    return m;
}

} // namespace kestrin
