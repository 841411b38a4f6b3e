/*
 * Measures bracket depth in one loop without recursion, and hands text to nlohmann's parser only
 * when it is within the limit. Both parse functions share that scan; one reports failure as a
 * discarded value, the other throws.
 */
#include "support/network_json.h"

namespace kestrin {

bool jsonNestedTooDeep(const char *data, qsizetype size, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With maxDepth 2, "[[1]]" passes and "[[[" is refused at its third bracket.
            if (++depth > maxDepth)
                return true;
            break;
        case ']':
        case '}':
            // Held at zero, since a negative depth after stray closers would let later text nest
            // deeper than maxDepth.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

nlohmann::ordered_json parseNetworkJson(const char *data, qsizetype size, int maxDepth) {
    if (jsonNestedTooDeep(data, size, maxDepth))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(data, data + size, nullptr, false);
}

nlohmann::ordered_json parseJsonOrThrow(const std::string &text, int maxDepth) {
    if (jsonNestedTooDeep(text.data(), qsizetype(text.size()), maxDepth))
        throw JsonTooDeepError("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
    return nlohmann::ordered_json::parse(text);
}

} // namespace kestrin
