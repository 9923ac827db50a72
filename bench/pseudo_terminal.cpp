#include "bench/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvane::bench {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "pseudo-terminal: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) Fail("posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) Fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) Fail("ptsname_r");
  slavePath = name;
  // The master end carries no line discipline of its own, but raw mode on it keeps the
  // settings the slave inherits free of echo and CR/LF translation until a link sets its own.
  termios t{};
  if (tcgetattr(master, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (master >= 0) close(master);
}

int OpenRawSlave(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail("open slave");
  termios t{};
  if (tcgetattr(fd, &t) != 0) Fail("tcgetattr");
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) Fail("tcsetattr");
  return fd;
}

}  // namespace norvane::bench
