// A small deterministic image for the loader harnesses, holding every byte value (0x02, 0x04,
// 0x06, 0x16 and 0x1A included), so that a block dropped, repeated or reordered shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace norvane::fuzz {

inline constexpr std::size_t kLargestFuzzImage = 4096 + 6000;

inline std::span<const std::uint8_t> FuzzImage(std::size_t length) {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> bytes(kLargestFuzzImage);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8) * 7 + 3);
    }
    return bytes;
  }();
  return std::span<const std::uint8_t>(image).first(length);
}

}  // namespace norvane::fuzz
