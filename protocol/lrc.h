#pragma once

#include <cstdint>

namespace norvane {

// Decodes `count` hexadecimal characters (upper-case only) in place, byte k to text[k], and
// returns the 8-bit sum of the bytes: 0 for a valid frame, 1 on a bad character.
std::uint8_t CheckLRC(char* text, std::uint8_t count);

}  // namespace norvane
