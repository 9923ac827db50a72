#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "cli/image_file_system.h"

namespace norvane::cli {

namespace {

// The facts of the file that _stat64 or _fstat64, returning `result`, described in `st`.
bool Facts(int result, const struct _stat64& st, FileFacts& facts) {
  if (result != 0) return false;
  facts.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
  facts.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
  facts.size = static_cast<long long>(st.st_size);
  facts.kind = (st.st_mode & _S_IFMT) == _S_IFCHR ? "a device" : "not a regular file";
  return true;
}

}  // namespace

bool StatPath(const std::string& path, FileFacts& facts) {
  struct _stat64 st {};
  return Facts(::_stat64(path.c_str(), &st), st, facts);
}

bool StatDescriptor(int fd, FileFacts& facts) {
  struct _stat64 st {};
  return Facts(::_fstat64(fd, &st), st, facts);
}

// Without _O_BINARY the runtime would turn CR LF into LF and take Ctrl-Z as the end, so the bytes
// read would not match the measured size.
int OpenForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }

long long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  // _read takes an unsigned count, which the caller's 65536-byte chunks fit.
  return ::_read(fd, buffer, static_cast<unsigned>(size));
}

void CloseDescriptor(int fd) { ::_close(fd); }

}  // namespace norvane::cli
