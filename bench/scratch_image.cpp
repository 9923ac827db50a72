/*
 * Writes the bytes into a fresh folder, setting folder_ before the write and path_ only after it
 * succeeds, so the destructor also clears up after a failed write.
 */
#include "bench/scratch_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace norvane::bench {

ScratchImage::ScratchImage(std::span<const std::uint8_t> bytes) {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char folder[] = "/tmp/norvane-bench-image-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "cannot make a scratch folder in /tmp: %s\n", std::strerror(errno));
    return;
  }
  folder_ = folder;
  const std::string path = folder_ + "/image.bin";
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error still reaches the test below.
  f.close();
  if (!f) {
    std::fprintf(stderr, "cannot write the image file %s\n", path.c_str());
    return;
  }
  path_ = path;
}

ScratchImage::~ScratchImage() {
  if (folder_.empty()) return;
  // With an error code, a failed removal does not throw filesystem_error out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace norvane::bench
