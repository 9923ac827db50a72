/*
 * Opens the trace for writing on POSIX systems and empties it only once the descriptor has proved
 * to be a regular file. On failure the result is null and error holds a sentence for the operator;
 * on success the caller owns the stream.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/trace/trace_sink.h"

namespace norvane::trace {

std::FILE* OpenTraceFile(const std::string& path, std::string& error) {
  // O_NONBLOCK: a pipe without a reader is refused at once instead of holding up the start.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EISDIR) {
    error = "The trace file " + path + " is a folder; name a file to write the trace to.";
    return nullptr;
  }
  if (fd < 0 && errno == ENXIO) {
    error = "The trace file " + path +
            " is a pipe that nobody reads; name a file to write the "
            "trace to.";
    return nullptr;
  }
  if (fd < 0) {
    error = "The trace file " + path + " cannot be written: " + std::strerror(errno) + ".";
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "The trace file " + path +
            " is not a plain file (a folder, pipe or device); name a "
            "file to write the trace to.";
    return nullptr;
  }
  // Truncating here rather than with O_TRUNC keeps the check ahead of any change to the file.
  // Clearing the flags drops O_NONBLOCK, which only the open needed.
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    // The message is built before close(), which may overwrite errno.
    error = "The trace file " + path + " cannot be written: " + std::strerror(errno) + ".";
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  // fdopen() takes over the descriptor only when it succeeds, so it is closed here.
  if (file == nullptr) {
    error = "The trace file " + path + " cannot be written: " + std::strerror(errno) + ".";
    ::close(fd);
  }
  return file;
}

}  // namespace norvane::trace
