#include "cli/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace norvane::cli {

namespace {

#ifdef _WIN32
using StatBuffer = struct _stat64;
int StatPath(const std::string& path, StatBuffer& st) { return ::_stat64(path.c_str(), &st); }
int StatFd(int fd, StatBuffer& st) { return ::_fstat64(fd, &st); }
int OpenForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
long long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size));
}
void CloseFd(int fd) { ::_close(fd); }
bool IsRegular(const StatBuffer& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool IsDirectory(const StatBuffer& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
std::string KindOf(const StatBuffer& st) {
  return (st.st_mode & _S_IFMT) == _S_IFCHR ? "a device" : "not a regular file";
}
#else
using StatBuffer = struct stat;
int StatPath(const std::string& path, StatBuffer& st) { return ::stat(path.c_str(), &st); }
int StatFd(int fd, StatBuffer& st) { return ::fstat(fd, &st); }
// O_NONBLOCK: should the path have been replaced by a pipe since it was looked at, the open
// does not wait for a writer; the descriptor's own type is checked again below.
int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
long long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}
void CloseFd(int fd) { ::close(fd); }
bool IsRegular(const StatBuffer& st) { return S_ISREG(st.st_mode); }
bool IsDirectory(const StatBuffer& st) { return S_ISDIR(st.st_mode); }
std::string KindOf(const StatBuffer& st) {
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}
#endif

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

std::string NotAFile(const std::string& path, const StatBuffer& st) {
  return "The image " + Quoted(path) + " is " + KindOf(st) +
         ", not a regular file; give the path of the firmware image file.";
}

std::string Changed(const std::string& path, long long measured, std::size_t got,
                    long long after) {
  return "The image file " + Quoted(path) + " changed while it was read (" +
         std::to_string(measured) + " bytes when it was opened, " + std::to_string(got) +
         " bytes read, " + std::to_string(after) +
         " bytes after); wait until the file is complete, then try again.";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) CloseFd(fd_);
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
  StatBuffer st{};
  if (StatPath(path, st) != 0) return Refused(CannotRead(path, errno));
  if (IsDirectory(st)) {
    return Refused("The image " + Quoted(path) +
                   " is a directory; give the path of the firmware image file.");
  }
  if (!IsRegular(st)) return Refused(NotAFile(path, st));

  errno = 0;
  const Descriptor file(OpenForReading(path));
  if (file.get() < 0) return Refused(CannotRead(path, errno));
  StatBuffer opened{};
  if (StatFd(file.get(), opened) != 0) return Refused(CannotRead(path, errno));
  if (!IsRegular(opened)) return Refused(NotAFile(path, opened));
  const long long measured = static_cast<long long>(opened.st_size);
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
  StatBuffer after{};
  const long long now = StatFd(file.get(), after) == 0 ? static_cast<long long>(after.st_size) : -1;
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
