#include "text/json.h"

#include <cstdio>

namespace norvane::text {

std::string JsonText(const Json& value) {
  const std::string dumped =
      value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  // The library escapes the C0 controls; DEL and the C1 controls (U+0080 to U+009F, C2 80 to
  // C2 9F in UTF-8) it writes as they are, and a terminal may act on them. In the dumped text,
  // which is well-formed UTF-8, such bytes stand only inside strings, where their escape means
  // the same character.
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t at = 0; at < dumped.size(); ++at) {
    const auto byte = static_cast<unsigned char>(dumped[at]);
    unsigned code = 0;
    if (byte == 0x7F) {
      code = byte;
    } else if (byte == 0xC2 && at + 1 < dumped.size() &&
               static_cast<unsigned char>(dumped[at + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(dumped[++at]);
    } else {
      out += dumped[at];
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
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
