// The one writer of JSON strings, for the history's records and the command line's objects.
// Well-formed UTF-8 goes out as it is; what JSON requires (quote, backslash) and every control
// character (C0, DEL, C1) is escaped, so that no record or object carries a byte a terminal acts
// on. A byte that is no part of well-formed UTF-8 (a file name in another encoding) becomes
// U+FFFD: a JSON text is Unicode and has no way to carry the byte itself.
#pragma once

#include <string>
#include <string_view>

namespace norvane::text {

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace norvane::text
