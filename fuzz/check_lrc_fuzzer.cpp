// CheckLRC on arbitrary text and counts: it reads and writes only the `count` characters it is
// given (the text lives in a buffer of exactly that size), gives 0 exactly when every character
// is an upper-case hexadecimal digit and the decoded bytes sum to 0 (an odd count is never
// valid), and leaves each decoded byte at its place before the first bad pair.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "protocol/lrc.h"

namespace {

int Digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the count, bounded by the text that follows it.
  const std::size_t available = size - 1;
  const std::size_t count = data[0] <= available ? data[0] : available;
  const std::uint8_t* original = data + 1;
  auto text = std::make_unique<char[]>(count);  // exactly count bytes: any overrun is caught
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>(original[i]);

  const std::uint8_t result = norvane::CheckLRC(text.get(), static_cast<std::uint8_t>(count));

  // What the text says, pair by pair.
  bool valid = count % 2 == 0;
  std::uint8_t sum = 0;
  std::size_t decoded = 0;
  for (std::size_t i = 0; valid && i + 1 < count; i += 2) {
    const int high = Digit(original[i]);
    const int low = Digit(original[i + 1]);
    if (high < 0 || low < 0) {
      valid = false;
      break;
    }
    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
    FUZZ_CHECK(static_cast<std::uint8_t>(text[decoded]) == byte, "byte %zu decoded wrongly",
               decoded);
    sum = static_cast<std::uint8_t>(sum + byte);
    ++decoded;
  }
  FUZZ_CHECK((result == 0) == (valid && sum == 0), "result %u for a text that is %s with sum %u",
             result, valid ? "valid" : "not valid", sum);
  if (valid) FUZZ_CHECK(result == sum, "result %u, but the bytes sum to %u", result, sum);
  // Decoding in place writes byte k at position k: everything from the first unwritten
  // position on is still the text that arrived.
  if (count % 2 != 0) return 0;
  for (std::size_t i = decoded; i < count; ++i) {
    FUZZ_CHECK(static_cast<std::uint8_t>(text[i]) == original[i], "character %zu was changed", i);
  }
  return 0;
}
