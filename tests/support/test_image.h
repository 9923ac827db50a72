// The one image generator of the tests, the soak, the fuzz harnesses and the benchmarks.
//
// TestImage(length) is deterministic and, for every length of 256 or more, holds every byte
// value 0..255, the framing bytes 0x02, 0x04, 0x06, 0x16 and 0x1A among them: each aligned run of
// 256 bytes is a permutation of all 256 values. The permutation is drawn afresh for each run
// (and the two halves of a run differ in every byte), so that a 128-byte block dropped,
// repeated or sent in another block's place changes the bytes that arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvane::testkit {

// One step of a 32-bit integer mix (a murmur-style finaliser).
constexpr std::uint32_t MixForTestImage(std::uint32_t h) {
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  return h ^ (h >> 16);
}

// The byte at `index`: in run r = index / 256, the position p = index % 256 goes through two
// rounds of v -> ((v * m + a) mod 256) xor x, each m odd (so each round is a bijection modulo
// 256), with m, a and x of both rounds taken from a mix of r.
constexpr std::uint8_t TestImageByte(std::size_t index) {
  const auto run = static_cast<std::uint32_t>(index / 256);
  const std::uint32_t keys[2] = {MixForTestImage(run + 0x9E3779B9u),
                                 MixForTestImage(run ^ 0x5BD1E995u)};
  auto v = static_cast<std::uint32_t>(index % 256);
  for (std::uint32_t h : keys) {
    v = ((v * ((h & 0xFEu) | 1u) + ((h >> 8) & 0xFFu)) & 0xFFu) ^ ((h >> 16) & 0xFFu);
  }
  return static_cast<std::uint8_t>(v);
}

inline std::vector<std::uint8_t> TestImage(std::size_t length) {
  std::vector<std::uint8_t> image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = TestImageByte(i);
  return image;
}

}  // namespace norvane::testkit
