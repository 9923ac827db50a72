// JSON for the history's records and the command line's objects, on nlohmann/json: objects keep
// their members in the order they were set (ordered_json), so that every record and every
// object reads in one order. Well-formed UTF-8 goes out as it is; what JSON requires (quote,
// backslash) and every control character (C0, DEL, C1) is escaped, so that no record or object
// carries a byte a terminal acts on. A byte that is no part of well-formed UTF-8 (a file name in
// another encoding) becomes U+FFFD: a JSON text is Unicode and has no way to carry the byte
// itself.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::text {

using Json = nlohmann::ordered_json;

// `value` as JSON text on one line, without spaces.
std::string JsonText(const Json& value);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// `text` as one JSON value, with nothing but white space around it; nothing when it is not
// JSON.
std::optional<Json> ReadJson(std::string_view text);

}  // namespace norvane::text
