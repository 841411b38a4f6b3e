#include "stored_json.h"

namespace kestrin {

std::optional<nlohmann::ordered_json> objectFromText(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace kestrin
