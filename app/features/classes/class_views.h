#pragma once

// What the classes branch shows and how its cards and header read: free
// functions, so that each choice is tested on its own.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "features/auth/auth_providers.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kestrin {

// The shortcuts of a class card: today's log in yellow, the weekly plan in purple.
inline constexpr QRgb kLogTodayColour = 0xFFF5C430;
inline constexpr QRgb kWeeklyPlanColour = 0xFF7B68B5;

// The root of the classes branch for a user: every class for the roles that
// see all classes; the own class's detail for other staff with a class;
// otherwise the "No class assigned" notice (also without a user or a role).
enum class ClassListView { Overview, OwnClass, NotAssigned };
struct ClassListChoice {
    ClassListView view = ClassListView::NotAssigned;
    QString classId; // OwnClass only
    bool operator==(const ClassListChoice &) const = default;
};
ClassListChoice classListChoice(const MaybeUser &user);

// A class card's colour: the stored colour when it reads, else the palette's
// colour of the card's position.
QColor classCardColour(const std::optional<QString> &stored, int index);
// The class detail header's colour: the stored colour of a loaded class when
// it reads, else the app's green.
QColor classHeaderColour(const std::optional<SchoolClass> &schoolClass);
// The class detail header's texts and icons stand on the class colour and
// on its pills and the weekly plan button. Its letter badge is white at
// `kClassBadgeOpacity` over the colour.
inline constexpr qreal kClassBadgeOpacity = 0.9;
// The header's texts and icons: white where white reads on the class colour,
// else the nearest shade of the colour that does.
QColor classHeaderInk(const QColor &header);
// The header's pills (and the weekly plan button, `hovered` or not): white
// light on the colour (at 0.22, 0.32 hovered) under dark texts, a dimming
// of it (black at 0.12, 0.2 hovered) under white ones, so that the texts
// read on them as on the colour.
QColor classHeaderPill(const QColor &header, bool hovered);
// The letter on the header's badge: the class colour, or the nearest shade
// of it that reads on the badge.
QColor classBadgeInk(const QColor &header);
// What the header's texts stand on: the colour itself and its pills, plain
// and hovered.
QList<QColor> classHeaderGrounds(const QColor &header);

// The first letter of a class's name, upper-cased; "?" for an empty name.
QString classBadgeLetter(const QString &name);

// "1 class" / "N classes".
QString classCountText(int count);
// "N children" (one form only).
QString classChildrenText(int count);
// "N capacity"; empty without a capacity.
QString classCapacityText(const std::optional<qint64> &capacity);

// The children of a class as the class detail lists them: by full name in
// lower case, code unit by code unit (a stable order for equal names).
QList<Child> childrenByName(QList<Child> children);

// Where a class card leads: the administration's class detail when the card
// is shown under /admin, else the branch's own detail (with its back arrow).
QString classCardLocation(const QString &classId, const QString &currentLocation);
bool classCardShowsBack(const QString &currentLocation);

// A location made of a fixed prefix and one id as a single path segment.
QString locationWithId(const QString &prefix, const QString &id);

} // namespace kestrin
