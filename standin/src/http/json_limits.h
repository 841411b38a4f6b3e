#pragma once
// Limits on what a client may send as JSON. Parsing is iterative, but
// copying, printing and storing a value recurse, so a value nested deeper
// than a real document ever is gets refused before it is parsed.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace kestrin::standin {

// Deeper nesting than this in a request body or a websocket frame is refused.
constexpr int kMaxJsonDepth = 64;

// Whether the text nests arrays or objects deeper than maxDepth (brackets
// inside strings do not count). Answers early; never parses.
bool jsonTooDeep(const char *data, qsizetype size, int maxDepth = kMaxJsonDepth);
inline bool jsonTooDeep(const QByteArray &text, int maxDepth = kMaxJsonDepth) {
    return jsonTooDeep(text.constData(), text.size(), maxDepth);
}
inline bool jsonTooDeep(const std::string &text, int maxDepth = kMaxJsonDepth) {
    return jsonTooDeep(text.data(), qsizetype(text.size()), maxDepth);
}

// How many values the text holds at its top: the elements of an array, 1 for
// anything else (0 for an empty text). Counts no further than stopAfter + 1;
// never parses.
qsizetype jsonTopLevelCount(const QByteArray &text, qsizetype stopAfter);

// Parses JSON text, or answers a discarded value when it is invalid or too deep.
nlohmann::ordered_json parseJsonLimited(const QByteArray &text, int maxDepth = kMaxJsonDepth);

} // namespace kestrin::standin
