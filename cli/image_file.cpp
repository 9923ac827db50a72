#include "cli/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/image_file_system.h"

namespace norvane::cli {

namespace {

// Far above the largest model's limit: a file this large is no firmware image, and is refused
// at once instead of by the size check.
constexpr long long kLargestPlausibleImage = 64ll << 20;

ImageFile Refused(std::string sentence) { return {{}, std::move(sentence)}; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string CannotRead(const std::string& path, int err) {
  return "The image file " + Quoted(path) + " cannot be read (" +
         (err != 0 ? std::strerror(err) : "unknown reason") +
         "); check the path and that you may read the file.";
}

std::string NotAFile(const std::string& path, const FileFacts& facts) {
  return "The image " + Quoted(path) + " is " + facts.kind +
         ", not a regular file; give the path of the firmware image file.";
}

std::string Changed(const std::string& path, long long measured, std::size_t got, long long after) {
  return "The image file " + Quoted(path) + " changed while it was read (" +
         std::to_string(measured) + " bytes when it was opened, " + std::to_string(got) +
         " bytes read, " + std::to_string(after) +
         " bytes after); wait until the file is complete, then try again.";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ImageFile ReadImageFile(const std::string& path) {
  // Looked at before it is opened: opening a pipe without a writer would wait for one, and a
  // device such as /dev/zero never ends.
  FileFacts st;
  if (!StatPath(path, st)) return Refused(CannotRead(path, errno));
  if (st.directory) {
    return Refused("The image " + Quoted(path) +
                   " is a directory; give the path of the firmware image file.");
  }
  if (!st.regular) return Refused(NotAFile(path, st));

  errno = 0;
  const Descriptor file(OpenForReading(path));
  if (file.get() < 0) return Refused(CannotRead(path, errno));
  FileFacts opened;
  if (!StatDescriptor(file.get(), opened)) return Refused(CannotRead(path, errno));
  if (!opened.regular) return Refused(NotAFile(path, opened));
  const long long measured = opened.size;
  if (measured > kLargestPlausibleImage) {
    return Refused("The image file " + Quoted(path) + " is " + std::to_string(measured) +
                   " bytes, far more than any PLC takes; give the firmware image file.");
  }

  // At most one byte more than the largest image is kept: enough for the model's size check to
  // refuse a longer file, and a bound on memory whatever the file does while it is read. It is
  // read in whole chunks (some kernel files take no other read sizes).
  constexpr std::size_t kChunk = 65536;
  const std::size_t cap = kLargestModelImage + 1;
  ImageFile image;
  image.bytes.resize(cap + kChunk);  // room for a whole chunk while fewer than `cap` are in
  std::size_t got = 0;
  while (got < cap) {
    const long long n = ReadSome(file.get(), image.bytes.data() + got, kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refused("The image file " + Quoted(path) + " could not be read to its end (" +
                     std::strerror(errno) + "); check the file and try again.");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }

  // What was read must be what was measured (up to the cap, for a longer file), and the file
  // must still measure the same: a file being written, truncated or replaced is no image yet.
  const auto length = static_cast<std::size_t>(measured);
  const bool asMeasured = length < cap ? got == length : got >= cap;
  FileFacts after;
  const long long now = StatDescriptor(file.get(), after) ? after.size : -1;
  if (!asMeasured || now != measured) return Refused(Changed(path, measured, got, now));
  image.bytes.resize(got < cap ? got : cap);
  image.bytes.shrink_to_fit();
  if (image.bytes.empty()) {
    return Refused("The image file " + Quoted(path) +
                   " is empty; give the complete firmware image from the maker.");
  }
  return image;
}

}  // namespace norvane::cli
