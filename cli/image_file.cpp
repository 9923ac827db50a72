#include "cli/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace norvane::cli {

namespace {

// Far above the largest model's limit (2028 KiB): a file this large is no firmware image, and
// is not read into memory only to be refused by the size check.
constexpr std::uintmax_t kLargestPlausibleImage = 64u << 20;

ImageFile Refused(std::string sentence) { return {{}, std::move(sentence)}; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

ImageFile ReadImageFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return Refused("The image " + Quoted(path) +
                   " is a directory; give the path of the firmware image file.");
  }
  if (const auto size = std::filesystem::file_size(path, ec);
      !ec && size > kLargestPlausibleImage) {
    return Refused("The image file " + Quoted(path) + " is " + std::to_string(size) +
                   " bytes, far more than any PLC takes; give the firmware image file.");
  }
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
  if (!file) {
    const int err = errno;
    return Refused("The image file " + Quoted(path) + " cannot be read (" +
                   (err != 0 ? std::strerror(err) : "unknown reason") +
                   "); check the path and that you may read the file.");
  }
  ImageFile image;
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    image.bytes.insert(image.bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get()) != 0) {
    return Refused("The image file " + Quoted(path) +
                   " could not be read to its end; check the file and try again.");
  }
  if (image.bytes.empty()) {
    return Refused("The image file " + Quoted(path) +
                   " is empty; give the complete firmware image from the maker.");
  }
  return image;
}

}  // namespace norvane::cli
