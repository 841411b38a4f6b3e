/*
 * Converts calendar rows to events and events to rows, and reads the birthday rows of children and
 * staff. One table ties each event type to its stored text and its colour, and the conversions in
 * both directions and the colour lookup go through it. An event shows its own colour when that
 * text can be read, and otherwise the one its type has in the table.
 */
#include "data/models/calendar_event.h"

namespace kestrin {

namespace {
struct TypeInfo {
    CalendarEventType type;
    const char *value;
    QRgb color;
};
// Other must stay at index 4, because info returns that entry when no type matches. The texts are
// the stored values, so changing one makes rows already holding it read as Other.
constexpr TypeInfo kTypes[] = {
    {CalendarEventType::SchoolEvent, "school_event", 0xFF2196F3},
    {CalendarEventType::MarketDay, "market_day", 0xFFFF5722},
    {CalendarEventType::Holiday, "holiday", 0xFF4CAF50},
    {CalendarEventType::Celebration, "celebration", 0xFFE91E63},
    {CalendarEventType::Other, "other", 0xFF607D8B},
};

const TypeInfo &info(CalendarEventType type) {
    for (const auto &t : kTypes)
        if (t.type == type)
            return t;
    return kTypes[4];
}
} // namespace

CalendarEventType calendarEventTypeFromString(const QString &text) {
    for (const auto &t : kTypes)
        if (text == QLatin1String(t.value))
            return t.type;
    return CalendarEventType::Other;
}

QString calendarEventTypeValue(CalendarEventType type) {
    return QString::fromLatin1(info(type).value);
}

QColor calendarEventTypeColor(CalendarEventType type) {
    return QColor::fromRgba(info(type).color);
}

CalendarEventScope calendarEventScopeFromString(const QString &text) {
    return text == QLatin1String("class_specific") ? CalendarEventScope::ClassSpecific : CalendarEventScope::SchoolWide;
}

QString calendarEventScopeValue(CalendarEventScope scope) {
    return scope == CalendarEventScope::ClassSpecific ? QStringLiteral("class_specific")
                                                      : QStringLiteral("school_wide");
}

CalendarEvent CalendarEvent::fromMap(const Json &r) {
    CalendarEvent e;
    e.id = row::requireText(r, "id");
    e.schoolId = row::requireText(r, "school_id");
    e.title = row::requireText(r, "title");
    e.description = row::optText(r, "description");
    // The choice is made before reading, so a start_date that is present but unreadable is not
    // replaced by event_date.
    const char *startKey = row::isAbsentOrNull(r, "start_date") ? "event_date" : "start_date";
    e.startDate = row::requireDate(r, startKey);
    // An event without an end date lasts one day.
    e.endDate = row::isAbsentOrNull(r, "end_date") ? e.startDate : row::requireDate(r, "end_date");
    // A missing type or scope leaves the member default, which is also what an unknown text reads
    // as.
    if (auto t = row::optText(r, "event_type"))
        e.eventType = calendarEventTypeFromString(*t);
    if (auto s = row::optText(r, "scope"))
        e.scope = calendarEventScopeFromString(*s);
    e.targetClassIds = row::optTextArray(r, "target_class_ids");
    e.color = row::optText(r, "color");
    e.isYearly = row::optBool(r, "is_yearly", false);
    return e;
}

QColor CalendarEvent::displayColor() const {
    if (color && color->size() == 7) {
        bool ok = false;
        const uint rgb = color->mid(1).toUInt(&ok, 16);
        // toUInt accepts a sign or blanks; only six hexadecimal digits count.
        static const QString hex = QStringLiteral("0123456789abcdefABCDEF");
        bool allHex = true;
        for (QChar ch : color->mid(1))
            allHex = allHex && hex.contains(ch);
        // Six digits carry no alpha, and fromRgba would make such a colour fully transparent, so
        // FF is put in the top byte: "#2196F3" becomes 0xFF2196F3.
        if (ok && allHex)
            return QColor::fromRgba(0xFF000000u | rgb);
    }
    return calendarEventTypeColor(eventType);
}

// Month and day are padded with a zero to two digits, so 5 March 2024 gives "2024-03-05".
QString calendarDateText(const QDate &d) {
    return QString::number(d.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) +
           QLatin1Char('-') + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The start is written to start_date even when the event was read from event_date.
Json CalendarEvent::toInsertMap() const {
    Json m = Json::object();
    m["school_id"] = schoolId.toStdString();
    m["title"] = title.toStdString();
    m["description"] = row::toJson(description);
    m["start_date"] = calendarDateText(startDate).toStdString();
    m["end_date"] = calendarDateText(endDate).toStdString();
    m["event_type"] = calendarEventTypeValue(eventType).toStdString();
    m["scope"] = calendarEventScopeValue(scope).toStdString();
    m["target_class_ids"] = row::toJson(targetClassIds);
    m["color"] = row::toJson(color);
    m["is_yearly"] = isYearly;
    return m;
}

// The photo and class columns are checked but not kept; the birth date is required, as turningAge
// counts from its year.
ChildBirthday ChildBirthday::fromMap(const Json &r) {
    ChildBirthday b;
    (void)row::requireText(r, "id");
    b.firstName = row::optText(r, "first_name").value_or(QString(QLatin1String("")));
    row::checkOptText(r, "photo_url");
    row::checkOptText(r, "class_id");
    b.dateOfBirth = row::requireDate(r, "date_of_birth");
    return b;
}

StaffBirthday StaffBirthday::fromMap(const Json &r) {
    StaffBirthday b;
    (void)row::requireText(r, "user_id");
    b.role = row::optText(r, "role").value_or(QStringLiteral("staff"));
    row::checkOptText(r, "class_id");
    b.fullName = row::optText(r, "full_name").value_or(QStringLiteral("Staff"));
    b.dateOfBirth = row::requireDate(r, "date_of_birth");
    return b;
}

} // namespace kestrin
