/*
 * Puts a UTC offset on the text values under a fixed set of top-level payload keys, changing the
 * payload in place.
 */
#include "queued_times.h"

#include "core/time_text.h"

namespace kestrin {

void giveQueuedTimesAnOffset(nlohmann::ordered_json &payload) {
    // The timestamp columns of the tables the outbox replays into.
    static const char *const kTimeKeys[] = {"arrival_time", "entry_time",         "sleep_start",
                                            "sleep_end",    "occurred_at",        "parent_notified_at",
                                            "parent_acknowledged_at"};
    if (!payload.is_object())
        return;
    for (const char *key : kTimeKeys) {
        const auto it = payload.find(key);
        // A missing key or a null value is passed over; objects nested in the payload are not
        // searched.
        if (it == payload.end() || !it->is_string())
            continue;
        const QString text = QString::fromStdString(it->get<std::string>());
        const QString upgraded = timetext::withLocalOffset(text);
        // Written back only on a difference.
        if (upgraded != text)
            *it = upgraded.toStdString();
    }
}

} // namespace kestrin
