// The history file on Linux: O_APPEND, one write per record, fsync before the append returns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "records/history.h"

namespace norvane::records {

namespace {

// Bigger than any history a station collects in years; a larger file is not read whole.
constexpr std::size_t kMostBytesRead = 64u << 20;

std::string SystemReason(int error) { return std::strerror(error); }

std::string OpenFailure(const std::string& path, int error) {
  if (error == ELOOP) {
    return "The history file " + path +
           " is a symbolic link; the history is only written to a plain file (name one with "
           "--history-file).";
  }
  if (error == EISDIR) {
    return "The history file " + path + " is a folder, not a file (name a file with "
           "--history-file).";
  }
  if (error == ENXIO) {
    return "The history file " + path + " is a pipe or device, not a file (name a file with "
           "--history-file).";
  }
  return "The history file " + path + " could not be opened: " + SystemReason(error) + ".";
}

std::string NotPlainFile(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return OpenFailure(path, EISDIR);
  return "The history file " + path +
         " is not a plain file (a pipe, a device or a socket); name a file with --history-file.";
}

// Creates the folders above `path` that are missing, private to the user.
void MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);  // an existing folder is fine
  }
}

}  // namespace

std::string AppendHistory(const std::string& path, const HistoryRecord& record) {
  if (path.empty()) {
    return "There is no place for the history: neither XDG_STATE_HOME nor HOME is set (name a "
           "file with --history-file).";
  }
  MakeParents(path);
  // O_NONBLOCK: a pipe with no reader refuses at once instead of waiting for one.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return OpenFailure(path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return NotPlainFile(path, info);
  }
  const std::string line = HistoryLine(record);
  // One write: on a file opened for appending, the whole line lands at the end at once.
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeError = errno;
  std::string error;
  if (written < 0) {
    error = "The record could not be written to the history file " + path + ": " +
            SystemReason(writeError) + ".";
  } else if (static_cast<std::size_t>(written) != line.size()) {
    error = "Only part of the record could be written to the history file " + path +
            " (the disk may be full).";
  } else if (::fsync(fd) != 0) {
    error = "The record could not be saved to disk in the history file " + path + ": " +
            SystemReason(errno) + ".";
  }
  if (::close(fd) != 0 && error.empty()) {
    error = "The history file " + path + " could not be closed: " + SystemReason(errno) + ".";
  }
  return error;
}

HistoryContents ReadHistory(const std::string& path) {
  HistoryContents contents;
  if (path.empty()) {
    contents.error = "There is no place for the history: neither XDG_STATE_HOME nor HOME is set.";
    return contents;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) contents.error = OpenFailure(path, errno);
    return contents;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    contents.error = NotPlainFile(path, info);
    return contents;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      contents.error = "The history file " + path + " could not be read: " + SystemReason(errno) +
                       ".";
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMostBytesRead) {
      contents.error = "The history file " + path + " is larger than 64 MiB; only its start is "
                       "shown.";
      break;
    }
  }
  ::close(fd);
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    if (end > begin) contents.lines.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return contents;
}

std::string DefaultHistoryPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, like an unset one.
  if (state != nullptr && state[0] == '/') {
    return std::string(state) + "/norvane-fwupdate/history.jsonl";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/state/norvane-fwupdate/history.jsonl";
  }
  return {};
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

}  // namespace norvane::records
