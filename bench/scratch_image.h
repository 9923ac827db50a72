// An image file for the programs a benchmark runs (their --image and the simulated PLC's
// --expect-image), in a scratch folder of its own that goes with the object.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace norvane::bench {

class ScratchImage {
 public:
  explicit ScratchImage(std::span<const std::uint8_t> bytes);
  ~ScratchImage();
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;

  // Empty when the folder or the file could not be made (the reason is on stderr).
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace norvane::bench
