/*
 * Two single-pass scans measure JSON text without building a value, and the parse runs the depth
 * scan first, so that text nested too deep never reaches the JSON library. Both scans follow only
 * strings and brackets and treat [ and { alike, so malformed text gets an answer too; whether it
 * is valid shows only in the parse.
 */
#include "http/json_limits.h"

namespace kestrin::standin {

bool jsonTooDeep(const char *data, qsizetype size, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth) return true;
            break;
        case ']':
        case '}':
            // Stray closers stop at 0; below it, they would let later text nest deeper than
            // maxDepth.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return false;
}

qsizetype jsonTopLevelCount(const QByteArray &text, qsizetype stopAfter) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < size && isSpace(text[i])) ++i;
    if (i == size) return 0;
    if (text[i] != '[') return 1;
    qsizetype count = 0;
    int depth = 0;
    bool inString = false, valueSeen = false;
    for (; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (isSpace(c)) continue;
        // The first character of an element counts it; commas deeper down reset nothing, so
        // [1,[2,3],"a"] gives 3.
        if (depth == 1 && !valueSeen && c != ']' && c != ',') {
            valueSeen = true;
            if (++count > stopAfter) return count;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{': ++depth; break;
        case ']':
        case '}':
            if (--depth == 0) return count;
            break;
        case ',':
            if (depth == 1) valueSeen = false;
            break;
        default: break;
        }
    }
    return count;
}

nlohmann::ordered_json parseJsonLimited(const QByteArray &text, int maxDepth) {
    if (jsonTooDeep(text, maxDepth)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    // With exceptions off, invalid text also gives a discarded value, so callers have one failure
    // to test for.
    return nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

} // namespace kestrin::standin
