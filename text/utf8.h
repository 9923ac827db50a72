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

// The characters that change the order in which a terminal shows the text around them without
// being seen themselves: the bidirectional marks, embeddings, overrides and isolates (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), and the line and paragraph separators
// (U+2028, U+2029). "report\u202egpj.exe" shows as "reportexe.jpg".
inline bool IsLayoutControl(std::uint32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// C0 controls, DEL, the C1 controls (U+0080 to U+009F) and the layout controls above: what a
// terminal may act on.
inline bool IsControl(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || IsLayoutControl(code);
}

}  // namespace norvane::text
