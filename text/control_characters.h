// The test that every program applies to a name from its command line (a port, a file) before it
// opens anything or says the name back: a name with control characters is refused, so that it
// cannot move the terminal's cursor or hide part of a message.
#pragma once

#include <algorithm>
#include <string_view>

namespace norvane {

// True when `text` holds a byte below 0x20 or the byte 0x7F.
inline bool HoldsControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace norvane
