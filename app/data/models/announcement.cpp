/*
 * Turns one backend row into an announcement, column by column; required columns that the record
 * does not keep are still read, so a row lacking them is refused.
 */
#include "data/models/announcement.h"

namespace kestrin {

Announcement Announcement::fromMap(const Json &r) {
    Announcement a;
    a.id = row::requireText(r, "id");
    (void)row::requireText(r, "school_id");
    a.classId = row::optText(r, "class_id");
    a.title = row::requireText(r, "title");
    a.body = row::requireText(r, "body");
    a.isUrgent = row::optBool(r, "is_urgent", false);
    (void)row::optDateTime(r, "scheduled_at");
    a.sentAt = row::optDateTime(r, "sent_at");
    (void)row::requireText(r, "created_by");
    a.createdByName = row::optText(r, "created_by_name");
    a.createdAt = row::requireDateTime(r, "created_at");
    // Null, a missing column or anything else but an array leaves the photo list empty.
    const Json *keys = row::find(r, "photo_keys");
    if (keys && keys->is_array())
        a.photoKeys = row::optTextArray(r, "photo_keys");
    return a;
}

} // namespace kestrin
