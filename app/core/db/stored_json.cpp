/*
 * Turns optional stored text into a JSON object, giving nullopt for absent text, a discarded
 * parse, an array or a scalar.
 */
#include "stored_json.h"

#include "support/network_json.h"

namespace kestrin {

std::optional<nlohmann::ordered_json> objectFromText(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    nlohmann::ordered_json parsed = parseNetworkJson(text->toStdString());
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace kestrin
