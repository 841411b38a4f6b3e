/*
 * Turns users, class records and colours into what the classes pages show: the view to open, card
 * and header colours, short texts and locations. The functions keep no state of their own. The
 * header's colours rest on one test, whether white reads on the class colour, so that its ink and
 * pills change sides together.
 */
#include "class_views.h"
#include "support/name_order.h"

#include "data/models/rights.h"
#include "support/class_colour.h"
#include "theme/contrast.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>

namespace kestrin {

// The right is asked first, so a user who may see all classes gets the overview even with a class
// of their own. An empty class id counts as no class.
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

namespace {

// Shared by the ink and the pill; a ratio exactly at the limit still counts as readable.
bool whiteReadsOn(const QColor &header) { return contrastRatio(Qt::white, header) >= kReadableContrast; }

} // namespace

QColor classHeaderPill(const QColor &header, bool hovered) {
    const bool whiteInk = whiteReadsOn(header);
    QColor pill(whiteInk ? Qt::black : Qt::white);
    pill.setAlphaF(whiteInk ? (hovered ? 0.2 : 0.12) : (hovered ? 0.32 : 0.22));
    return pill;
}

QList<QColor> classHeaderGrounds(const QColor &header) {
    // The pills are translucent, so each is composed over the header first: contrast has to be
    // measured on the colour that is finally seen.
    return {header, composedOver(classHeaderPill(header, false), header),
            composedOver(classHeaderPill(header, true), header)};
}

QColor classHeaderInk(const QColor &header) {
    if (whiteReadsOn(header))
        return Qt::white;
    // The shade has to read on the pills as well as on the plain colour, hence all three grounds.
    return readableInk(header, classHeaderGrounds(header));
}

QColor classBadgeInk(const QColor &header) {
    // The badge's real ground is a blend: over a black header, white at 0.9 gives a light grey
    // near 230 of 255.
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

// Sorts its own copy, so the caller's list keeps its order.
QList<Child> childrenByName(QList<Child> children) {
    sortByName(children, [](const Child &c) { return c.fullName(); });
    return children;
}

QString locationWithId(const QString &prefix, const QString &id) {
    // Encoding leaves ASCII only, so fromLatin1 loses nothing. A slash in an id is encoded too:
    // "a/b" becomes "a%2Fb" and stays one segment.
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString classCardLocation(const QString &classId, const QString &currentLocation) {
    if (currentLocation.startsWith(QLatin1String("/admin")))
        return locationWithId(QStringLiteral("/admin/classes/"), classId);
    return locationWithId(QStringLiteral("/classes/"), classId);
}

bool classCardShowsBack(const QString &currentLocation) { return !currentLocation.startsWith(QLatin1String("/admin")); }

} // namespace kestrin
