/*
 * Turns supply items and requests into the texts and icon names of the sheet. The functions keep
 * no state, and the caller passes in the current time, so a result depends on the arguments, the
 * installed translations and, for a date, the local time zone. Texts are looked up at each call,
 * so one already handed out stays in its old language until it is asked for again.
 */
#include "supply_request_decisions.h"

#include <QCoreApplication>
#include <QLocale>

namespace kestrin::supply {

namespace {
// The default of -1 means "no count" to Qt; a count of 0 or more picks the plural form and
// replaces %n. The context must match the one in the QT_TRANSLATE_NOOP marks, which collect the
// literals for translation.
QString sheetText(const char *text, int n = -1) {
    return QCoreApplication::translate("SupplyRequestSheet", text, nullptr, n);
}
} // namespace

const QList<SupplyItem> &supplyItems() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. An item left out here gets no chip.
    static const QList<SupplyItem> items{SupplyItem::Nappies, SupplyItem::SpareClothes, SupplyItem::Sunscreen,
                                         SupplyItem::WetWipes, SupplyItem::Bottles,      SupplyItem::Food,
                                         SupplyItem::Other};
    return items;
}

QString itemLabel(SupplyItem item) {
    switch (item) {
    case SupplyItem::Nappies: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Nappies"));
    case SupplyItem::SpareClothes: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Spare clothes"));
    case SupplyItem::Sunscreen: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Sunscreen"));
    case SupplyItem::WetWipes: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Wet wipes"));
    case SupplyItem::Bottles: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Bottles/sippy cup"));
    case SupplyItem::Food: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Lunch/snacks"));
    case SupplyItem::Other: return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Other"));
    }
    // The switch has no default label, so a compiler that warns about unhandled enum values can
    // point at a new item.
    return {};
}

QString itemIcon(SupplyItem item) {
    switch (item) {
    case SupplyItem::Nappies: return QStringLiteral("baby_changing_station");
    case SupplyItem::SpareClothes: return QStringLiteral("checkroom");
    case SupplyItem::Sunscreen: return QStringLiteral("wb_sunny");
    case SupplyItem::WetWipes: return QStringLiteral("water_drop");
    case SupplyItem::Bottles: return QStringLiteral("local_drink");
    case SupplyItem::Food: return QStringLiteral("lunch_dining");
    case SupplyItem::Other: return QStringLiteral("inventory_2");
    }
    return {};
}

QString displayName(const SupplyRequest &request) {
    if (request.item == SupplyItem::Other && request.customItem)
        return *request.customItem;
    return itemLabel(request.item);
}

QString ageText(const QDateTime &created, const QDateTime &now) {
    // Clamped before dividing, so a future time gives 0 minutes. 9000 seconds are 150 minutes,
    // shown as 2h; 1439 minutes still show 23h, and 1440 show 1d.
    const qint64 minutes = std::max<qint64>(0, created.secsTo(now)) / 60;
    if (minutes >= 24 * 60)
        return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "%1d ago")).arg(minutes / (24 * 60));
    if (minutes >= 60)
        return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "%1h ago")).arg(minutes / 60);
    return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "%1m ago")).arg(minutes);
}

QString requestSubline(const QDateTime &created, const QDateTime &now) {
    // Converted to local time first, because a UTC evening can already be the next day here. The
    // fixed locale keeps the month name English in every app language.
    const QString day = QLocale(QLocale::English, QLocale::UnitedStates).toString(created.toLocalTime().date(),
                                                                                   QStringLiteral("d MMM"));
    return day + QStringLiteral(" · ") + ageText(created, now);
}

QString sendButtonText(int selected) {
    return selected < 2 ? sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Send Request"))
                        : sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "Send Requests"));
}

QString sentMessage(int sent) {
    // The count goes in as n, so translate() fills in %n itself and no arg() call is needed.
    return sheetText(QT_TRANSLATE_N_NOOP("SupplyRequestSheet", "%n supply requests sent"), sent);
}

QString fulfilledMessage(const QString &name) {
    return sheetText(QT_TRANSLATE_NOOP("SupplyRequestSheet", "%1 marked fulfilled")).arg(name);
}

} // namespace kestrin::supply
