// Reading the image file given with --image into memory, for the length of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::cli {

struct ImageFile {
  std::vector<std::uint8_t> bytes;
  std::string error;  // why the file cannot serve as an image; empty when it can
};

// The whole file. A directory, a file that cannot be read, an empty file and a file far larger
// than any firmware image are refused.
ImageFile ReadImageFile(const std::string& path);

}  // namespace norvane::cli
