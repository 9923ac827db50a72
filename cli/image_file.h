// Reading the image file given with --image into memory, for the length of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::cli {

// The largest image any model of the catalogue takes (the 4 KiB-sector models' 2028 KiB).
inline constexpr std::size_t kLargestModelImage = 2028u * 1024u;

struct ImageFile {
  std::vector<std::uint8_t> bytes;
  std::string error;  // why the file cannot serve as an image; empty when it can
};

// The whole file, read once. Only a regular file is read: a directory, a device (/dev/zero),
// a pipe or a socket is refused before it is opened. A file that cannot be read, an empty file,
// a file far larger than any firmware image and a file whose length changes while it is read
// are refused too. Never more than kLargestModelImage + 1 bytes are kept, whatever the file
// does, so that a longer file still reaches the model's own size check.
ImageFile ReadImageFile(const std::string& path);

}  // namespace norvane::cli
