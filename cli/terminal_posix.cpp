#include "cli/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/port_name.h"

namespace norvane::cli {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

TerminalSize TerminalSizeNow() {
  TerminalSize size;
  winsize window{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &window) != 0) return size;
  if (window.ws_col > 0) size.columns = window.ws_col;
  if (window.ws_row > 0) size.rows = window.ws_row;
  return size;
}

bool TerminalRedrawsBlocks() {
  const char* term = std::getenv("TERM");
  return IsTerminal(stderr) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

StandardStreams EnsureStandardStreams() {
  StandardStreams streams;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) streams.stdoutClosed = true;
    // open() takes the lowest free descriptor, and every lower one is open by now: this is fd.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      streams.filled = false;
      return streams;
    }
  }
  return streams;
}

bool IsOwnTerminal(const std::string& port) {
  struct stat device {};
  if (::stat(DevicePath(port).c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;

  auto same = [&](const struct stat& other) {
    return S_ISCHR(other.st_mode) && other.st_rdev == device.st_rdev;
  };
  struct stat st {};
  // /dev/tty itself, which stands for whatever the controlling terminal is.
  if (::stat("/dev/tty", &st) == 0 && same(st)) return true;
  // The controlling terminal under its own name (/dev/pts/N, /dev/ttyS0 on a serial console).
  const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty >= 0) {
    const bool own = ::fstat(tty, &st) == 0 && same(st);
    ::close(tty);
    if (own) return true;
  }
  // A terminal the program reads from or writes to without it being the controlling one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::isatty(fd) == 1 && ::fstat(fd, &st) == 0 && same(st)) return true;
  }
  return false;
}

}  // namespace norvane::cli
