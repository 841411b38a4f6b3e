#include "class_views.h"
#include "support/name_order.h"

#include "data/models/rights.h"
#include "support/class_colour.h"
#include "theme/contrast.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>

namespace kestrin {

ClassListChoice classListChoice(const MaybeUser &user) {
    if (can(user, Right::SeeAllClasses))
        return {ClassListView::Overview, {}};
    if (user) {
        const std::optional<QString> classId = user->classId();
        if (classId && !classId->isEmpty())
            return {ClassListView::OwnClass, *classId};
    }
    return {ClassListView::NotAssigned, {}};
}

QColor classCardColour(const std::optional<QString> &stored, int index) {
    if (const std::optional<QColor> colour = parseClassColour(stored))
        return *colour;
    return classPaletteColour(index);
}

QColor classHeaderColour(const std::optional<SchoolClass> &schoolClass) {
    return classColourOr(schoolClass ? schoolClass->color : std::nullopt);
}

QList<QColor> classHeaderGrounds(const QColor &header) {
    const auto whiteAt = [&header](qreal opacity) {
        QColor white(Qt::white);
        white.setAlphaF(opacity);
        return composedOver(white, header);
    };
    return {header, whiteAt(kClassHeaderPillOpacity), whiteAt(kClassHeaderPillHoverOpacity)};
}

QColor classHeaderInk(const QColor &header) {
    const QList<QColor> grounds = classHeaderGrounds(header);
    if (leastContrast(Qt::white, grounds) >= kReadableContrast)
        return Qt::white;
    return readableInk(header, grounds);
}

QColor classBadgeInk(const QColor &header) {
    QColor white(Qt::white);
    white.setAlphaF(kClassBadgeOpacity);
    return readableInk(header, {composedOver(white, header)});
}

QString classBadgeLetter(const QString &name) {
    const QString letter = firstLetterUpper(name);
    return letter.isEmpty() ? QStringLiteral("?") : letter;
}

QString classCountText(int count) {
    return QCoreApplication::translate("ClassListScreen", "%n classes", nullptr, count);
}

QString classChildrenText(int count) {
    return QCoreApplication::translate("ClassListScreen", "%1 children").arg(count);
}

QString classCapacityText(const std::optional<qint64> &capacity) {
    if (!capacity)
        return {};
    return QCoreApplication::translate("ClassDetailScreen", "%1 capacity").arg(*capacity);
}

QList<Child> childrenByName(QList<Child> children) {
    std::stable_sort(children.begin(), children.end(),
                     [](const Child &a, const Child &b) { return nameLess(a.fullName(), b.fullName()); });
    return children;
}

QString locationWithId(const QString &prefix, const QString &id) {
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString classCardLocation(const QString &classId, const QString &currentLocation) {
    if (currentLocation.startsWith(QLatin1String("/admin")))
        return locationWithId(QStringLiteral("/admin/classes/"), classId);
    return locationWithId(QStringLiteral("/classes/"), classId);
}

bool classCardShowsBack(const QString &currentLocation) { return !currentLocation.startsWith(QLatin1String("/admin")); }

} // namespace kestrin
