#pragma once

// JSON kept as text in the local store (a cached or queued payload).

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

// The JSON object held in `text`; none when there is no text or it is not a
// JSON object.
std::optional<nlohmann::ordered_json> objectFromText(const std::optional<QString> &text);

} // namespace kestrin
