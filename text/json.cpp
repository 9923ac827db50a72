#include "text/json.h"

#include <cstdio>

#include "text/utf8.h"

namespace norvane::text {

std::string JsonText(const Json& value) {
  const std::string dumped = value.dump(-1, ' ', /*ensure_ascii=*/false,
                                        Json::error_handler_t::replace);
  // The library escapes the C0 controls; DEL, the C1 controls and the layout controls
  // (bidirectional marks and overrides, line and paragraph separators) it writes as they are,
  // and a terminal may act on them. In the dumped text, which is well-formed UTF-8, such
  // characters stand only inside strings, where their escape means the same character.
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t at = 0; at < dumped.size();) {
    const Utf8Char c = Utf8At(dumped, at);
    if (c.length == 0 || c.code < 0x20 || !IsControl(c.code)) {
      const std::size_t n = c.length == 0 ? 1 : c.length;
      out.append(dumped, at, n);
      at += n;
      continue;
    }
    char escape[12];  // every code IsControl takes is below U+10000: four digits
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.code));
    out += escape;
    at += c.length;
  }
  return out;
}

std::string JsonString(std::string_view text) { return JsonText(Json(std::string(text))); }

std::optional<Json> ReadJson(std::string_view text) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace norvane::text
