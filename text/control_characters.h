// The test that every program applies to a name from its command line (a port, a file) before it
// opens anything or says the name back: a name with control characters is refused, so that it
// cannot move the terminal's cursor, hide part of a message or show it in another order.
#pragma once

#include <string_view>

#include "text/utf8.h"

namespace norvane {

// True when `text` holds a C0 control, DEL, or, in well-formed UTF-8, a C1 control or a
// bidirectional or line-separating control (text::IsControl). Bytes that are no UTF-8 are no
// control: a file name may be in another encoding.
inline bool HoldsControlCharacters(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Char c = text::Utf8At(text, at);
    if (c.length == 0) {
      ++at;
      continue;
    }
    if (text::IsControl(c.code)) return true;
    at += c.length;
  }
  return false;
}

}  // namespace norvane
