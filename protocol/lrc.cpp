#include "protocol/lrc.h"

namespace norvane {

namespace {

// Value of one hexadecimal digit, or -1: only 0-9 and upper-case A-F are digits here.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint8_t CheckLRC(char* text, std::uint8_t count) {
  // Bytes come in pairs of digits; a lone digit at the end is not a byte.
  if (count % 2 != 0) return 1;
  std::uint8_t sum = 0;
  const char* read = text;
  char* write = text;
  while (count != 0) {
    const int high = DigitValue(read[0]);
    const int low = DigitValue(read[1]);
    if (high < 0 || low < 0) return 1;
    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
    *write++ = static_cast<char>(byte);
    sum = static_cast<std::uint8_t>(sum + byte);
    read += 2;
    count = static_cast<std::uint8_t>(count - 2);
  }
  return sum;
}

}  // namespace norvane
