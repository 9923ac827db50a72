// The image bytes a benchmark sends: the embedded image when it is long enough (the default
// build embeds the 2,076,672-byte placeholder), otherwise the tests' deterministic image
// (tests/support/test_image.h), every byte value in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace norvane::bench {

class BenchImage {
 public:
  explicit BenchImage(std::size_t length);
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  bool embedded() const { return own_.empty() && !bytes_.empty(); }

 private:
  std::vector<std::uint8_t> own_;
  std::span<const std::uint8_t> bytes_;
};

// Bytes of a whole transfer: a Sector4kModels model sends all but the image's last 4096 bytes.
constexpr std::size_t kSector4kReserved = 4096;

}  // namespace norvane::bench
