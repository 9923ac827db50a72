// A small deterministic image for the loader harnesses: the tests' image (every byte value,
// 0x02, 0x04, 0x06, 0x16 and 0x1A included, from 256 bytes on), made once, so that a block
// dropped, repeated or reordered shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/test_image.h"

namespace norvane::fuzz {

inline constexpr std::size_t kLargestFuzzImage = 4096 + 6000;

inline std::span<const std::uint8_t> FuzzImage(std::size_t length) {
  static const std::vector<std::uint8_t> image = testkit::TestImage(kLargestFuzzImage);
  return std::span<const std::uint8_t>(image).first(length);
}

}  // namespace norvane::fuzz
