/*
 * Checks an incident row field by field but keeps just its id; the values of the other reads are
 * dropped.
 */
#include "data/models/incident.h"

namespace kestrin {

Incident Incident::fromMap(const Json &r) {
    Incident i;
    i.id = row::requireText(r, "id");
    // These reads are run for the exception they throw when a required text is missing.
    for (const char *key : {"child_id", "school_id", "description", "action_taken", "reported_by"})
        (void)row::requireText(r, key);
    (void)row::requireDateTime(r, "occurred_at");
    for (const char *key : {"class_id", "severity", "body_location", "witnessed_by"})
        row::checkOptText(r, key);
    row::checkOptBool(r, "first_aid_given");
    (void)row::optDateTime(r, "parent_notified_at");
    (void)row::optDateTime(r, "parent_acknowledged_at");
    (void)row::optObject(r, "children");
    return i;
}

} // namespace kestrin
