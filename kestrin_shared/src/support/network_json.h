#pragma once
// Parsing JSON text from outside the program: answers over the network, and
// text read back from the local store or a file (a settings column that came
// as text, a cached row, a queued write). nlohmann's parser is iterative, but
// copying, comparing and printing a value recurse, so a text nested deeper
// than any real document (a broken proxy, a hostile server, a damaged file)
// would overflow the stack long after it was parsed. Such text is refused
// before parsing, like text that is not JSON at all. Every parse of outside
// text goes through here.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace kestrin {

// Deeper nesting of arrays and objects than this is refused. The deepest
// document the backend sends (a row with embedded rows and a JSON column)
// stays far below it.
inline constexpr int kMaxNetworkJsonDepth = 128;

// Whether the text nests arrays or objects deeper than maxDepth (brackets
// inside strings do not count). Never parses.
bool jsonNestedTooDeep(const char *data, qsizetype size, int maxDepth = kMaxNetworkJsonDepth);

// The parsed value, or a discarded value when the text is not JSON or is
// nested too deep.
nlohmann::ordered_json parseNetworkJson(const char *data, qsizetype size, int maxDepth = kMaxNetworkJsonDepth);
inline nlohmann::ordered_json parseNetworkJson(const QByteArray &text, int maxDepth = kMaxNetworkJsonDepth) {
    return parseNetworkJson(text.constData(), text.size(), maxDepth);
}
inline nlohmann::ordered_json parseNetworkJson(const std::string &text, int maxDepth = kMaxNetworkJsonDepth) {
    return parseNetworkJson(text.data(), qsizetype(text.size()), maxDepth);
}

// Thrown by parseJsonOrThrow for a text nested deeper than allowed.
class JsonTooDeepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parsed value; throws nlohmann's parse error for a text that is not
// JSON, and JsonTooDeepError for one nested too deep.
nlohmann::ordered_json parseJsonOrThrow(const std::string &text, int maxDepth = kMaxNetworkJsonDepth);

} // namespace kestrin
