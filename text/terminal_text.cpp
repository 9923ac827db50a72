#include "text/terminal_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace norvane::text {

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = Utf8At(text, at);
    char escape[8];
    if (c.length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
      out += escape;
      ++at;
      continue;
    }
    if (IsControl(c.code)) {
      std::snprintf(escape, sizeof escape, c.code < 0x80 ? "\\x%02x" : "\\u%04x",
                    static_cast<unsigned>(c.code));
      out += escape;
    } else {
      out.append(text, at, c.length);
    }
    at += c.length;
  }
  return out;
}

}  // namespace norvane::text
