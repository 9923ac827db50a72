// The history file on Linux: O_APPEND under flock, one write per record, fsync before the
// append returns.
#include "records/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "records/history_file.h"

namespace norvane::records {

namespace {

// How long an append waits for another program's append to finish. An append takes
// milliseconds; one that holds the lock longer (a stalled disk) does not hold up the end of an
// update: the record then goes out without the lock, still starting on a line of its own.
constexpr std::chrono::seconds kMostLockWait(5);
constexpr std::chrono::milliseconds kLockRetryPeriod(5);

std::string SystemReason(int error) { return std::strerror(error); }

std::string OpenFailure(const std::string& path, int error) {
  if (error == ELOOP) {
    return "The history file " + path +
           " is a symbolic link; the history is only written to a plain file (name one with "
           "--history-file).";
  }
  if (error == EISDIR) {
    return "The history file " + path +
           " is a folder, not a file (name a file with "
           "--history-file).";
  }
  if (error == ENXIO) {
    return "The history file " + path +
           " is a pipe or device, not a file (name a file with "
           "--history-file).";
  }
  return "The history file " + path + " could not be opened: " + SystemReason(error) + ".";
}

std::string NotPlainFile(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return OpenFailure(path, EISDIR);
  return "The history file " + path +
         " is not a plain file (a pipe, a device or a socket); name a file with --history-file.";
}

// Creates the folders above `path` that are missing, private to the user. Returns why the
// first one that could not be made could not, in a sentence; empty when none failed.
std::string MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return "The folder " + folder + " for the history file " + path +
             " could not be made: " + SystemReason(errno) + ".";
    }
  }
  return {};
}

// Takes the file's lock, waiting at most kMostLockWait; false when it is not had.
bool LockFile(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kMostLockWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;  // a file system without locks
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetryPeriod);
  }
}

// Whether the file of `size` bytes ends in the middle of a line: one an earlier program (or a
// crash) left unfinished.
bool EndsInsideALine(int fd, off_t size) {
  char last = '\n';
  return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

}  // namespace

std::string HistoryPlaceRefusal(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Not there yet: the append makes it (and says so when its folder cannot be made).
    return errno == ENOENT ? std::string() : OpenFailure(path, errno);
  }
  if (S_ISLNK(info.st_mode)) return OpenFailure(path, ELOOP);
  if (!S_ISREG(info.st_mode)) return NotPlainFile(path, info);
  // A plain file the append could not open (no write permission, a read-only disk) is known
  // now too; opened without creating anything, without following a link, and closed again.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno);
  ::close(fd);
  return {};
}

std::string AppendHistory(const std::string& path, const HistoryRecord& record) {
  if (path.empty()) {
    return "There is no place for the history: neither XDG_STATE_HOME nor HOME is set (name a "
           "file with --history-file).";
  }
  const std::string folderError = MakeParents(path);
  // O_NONBLOCK: a pipe with no reader refuses at once instead of waiting for one.
  const int fd = ::open(path.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int openError = errno;
    return openError == ENOENT && !folderError.empty() ? folderError : OpenFailure(path, openError);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return NotPlainFile(path, info);
  }
  // Under the lock, the end of the file is this append's alone: what it finds there is what it
  // writes after, and a part it could not finish can be cut off without touching a record of
  // another program. The lock goes with the descriptor.
  const bool locked = LockFile(fd);
  const off_t before = ::lseek(fd, 0, SEEK_END);
  std::string line = HistoryLine(record);
  if (before > 0 && EndsInsideALine(fd, before)) line.insert(line.begin(), '\n');
  // One write: on a file opened for appending, the whole line lands at the end at once.
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeError = errno;
  std::string error;
  if (written < 0 || static_cast<std::size_t>(written) != line.size()) {
    // Whole or absent: a part that went out is cut off again, so that it neither stays as a
    // broken line nor has the next record glued onto it.
    const bool cut = written <= 0 || (locked && before >= 0 && ::ftruncate(fd, before) == 0);
    const std::string why = written < 0 ? SystemReason(writeError) : "the disk may be full";
    error = "The record could not be written to the history file " + path + " (" + why + ")" +
            (cut ? "." : "; part of it is left at the end of the file.");
  } else if (::fsync(fd) != 0) {
    error = "The record could not be saved to disk in the history file " + path + ": " +
            SystemReason(errno) + ".";
  }
  if (::close(fd) != 0 && error.empty()) {
    error = "The history file " + path + " could not be closed: " + SystemReason(errno) + ".";
  }
  return error;
}

HistoryFile::HistoryFile(const std::string& path) : path_(path) {
  if (path.empty()) {
    error_ = "There is no place for the history: neither XDG_STATE_HOME nor HOME is set.";
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error_ = OpenFailure(path, errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error_ = NotPlainFile(path, info);
    return;
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
}

HistoryFile::~HistoryFile() {
  if (IsOpen()) ::close(static_cast<int>(handle_));
}

bool HistoryFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& into) {
  into.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(static_cast<int>(handle_), into.data() + done, length - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = "The history file " + path_ + " could not be read: " + SystemReason(errno) + ".";
      return false;
    }
    if (n == 0) {
      error_ = "The history file " + path_ + " became shorter while it was read.";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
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
