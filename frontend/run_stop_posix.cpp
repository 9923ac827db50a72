// POSIX: the stop's wake descriptor is a pipe, written once as the stop is requested, so that a
// thread that polls a descriptor (the operator's line) sees the stop at once.
#include "frontend/run_stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace norvane::frontend {

RunStop::RunStop() {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

RunStop::~RunStop() {
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void RunStop::Wake() {
  if (wake_[1] < 0) return;
  const char byte = 1;
  while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

LinkWake RunStop::WakeForLinks() const { return LinkWake{wake_[0]}; }

}  // namespace norvane::frontend
