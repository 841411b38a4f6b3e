#pragma once

// Times in payloads that wait in the outbox. Earlier versions queued them as
// local wall times without an offset; the backend would take such a text as
// UTC. At replay they get the offset this machine has for that wall time.

#include <nlohmann/json.hpp>

namespace kestrin {

// The payload's timestamp values (arrival, entry, nap and incident times)
// that carry no offset, rewritten with the machine's offset; days, texts
// with an offset and every other value are left as they are.
void giveQueuedTimesAnOffset(nlohmann::ordered_json &payload);

} // namespace kestrin
