/*
 * Opens a pseudo-terminal pair and collects what reaches the master on a thread of its own, so
 * that a program writing to the slave is not held up by a full buffer. Drain appends to text_
 * under mutex_ and signals grew_; Text and the two waits read under the same lock.
 */
#include "tests/cli/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace norvane::testing {

PtyTerminal::PtyTerminal() {
  // O_NOCTTY, here and for the slave, keeps the test process from taking the terminal as its
  // controlling one.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return;
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  if (slave_ < 0 || wake_ < 0) return;
  reader_ = std::thread([this] { Drain(); });
}

PtyTerminal::~PtyTerminal() {
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    const ssize_t n = ::write(wake_, &one, sizeof one);
    (void)n;
    // Joined before the descriptors are closed: Drain polls and reads them until it ends.
    reader_.join();
  }
  for (int fd : {master_, slave_, wake_}) {
    if (fd >= 0) ::close(fd);
  }
}

termios PtyTerminal::Settings() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

void PtyTerminal::Type(const std::string& text) const {
  const ssize_t n = ::write(master_, text.data(), text.size());
  (void)n;
}

std::string PtyTerminal::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

bool PtyTerminal::WaitFor(const std::string& part, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before the first wait, so text that came earlier counts at once.
  return grew_.wait_for(lock, limit, [&] { return text_.find(part) != std::string::npos; });
}

bool PtyTerminal::WaitForEnd(const std::string& suffix, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return grew_.wait_for(lock, limit, [&] { return text_.ends_with(suffix); });
}

void PtyTerminal::Drain() {
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked ahead of the master, so output still unread when the destructor signals is dropped.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return;
    }
    {
      // Held for the append alone, so Text and the waits are not blocked while poll sleeps.
      std::lock_guard<std::mutex> lock(mutex_);
      text_.append(buffer, static_cast<std::size_t>(n));
    }
    grew_.notify_all();
  }
}

}  // namespace norvane::testing
