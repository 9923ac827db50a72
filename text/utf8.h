// The rule for reading UTF-8 that the terminal text applies: which byte
// sequences are characters, and which characters are controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace norvane::text {

struct Utf8Char {
  std::size_t length = 0;  // bytes of a well-formed character at the position; 0: none there
  std::uint32_t code = 0;  // its code point
};

// The character that starts at `at`: shortest form only, no surrogates, nothing past U+10FFFF.
// A byte that starts no well-formed character gives a length of 0.
Utf8Char Utf8At(std::string_view text, std::size_t at);

// C0 controls, DEL and the C1 controls (U+0080 to U+009F): what a terminal may act on.
inline bool IsControl(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace norvane::text
