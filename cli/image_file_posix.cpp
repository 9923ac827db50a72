#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "cli/image_file_system.h"

namespace norvane::cli {

namespace {

std::string KindOf(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

// The facts of the file that stat or fstat, returning `result`, described in `st`.
bool Facts(int result, const struct stat& st, FileFacts& facts) {
  // `facts` stays untouched on failure, and errno is still the one the system call set, which the
  // caller puts in its message.
  if (result != 0) return false;
  facts.regular = S_ISREG(st.st_mode);
  facts.directory = S_ISDIR(st.st_mode);
  facts.size = static_cast<long long>(st.st_size);
  facts.kind = KindOf(st);
  return true;
}

}  // namespace

bool StatPath(const std::string& path, FileFacts& facts) {
  struct stat st {};
  return Facts(::stat(path.c_str(), &st), st, facts);
}

bool StatDescriptor(int fd, FileFacts& facts) {
  struct stat st {};
  return Facts(::fstat(fd, &st), st, facts);
}

int OpenForReading(const std::string& path) {
  // O_NOCTTY keeps a terminal found at the path from becoming the controlling one; O_CLOEXEC keeps
  // the descriptor out of executed programs.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

long long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}

void CloseDescriptor(int fd) { ::close(fd); }

}  // namespace norvane::cli
