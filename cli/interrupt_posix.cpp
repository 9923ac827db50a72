#include "cli/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace norvane::cli {

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

// The watched signals whose disposition is not "ignore": a program started with SIGHUP ignored
// (nohup) is meant to go on when the terminal goes away.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kWatched) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

void WriteByte(int fd) {
  const char byte = 1;
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onFirst) : onFirst_(std::move(onFirst)) {
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = WatchedSignals();
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (signals_ < 0 || ::pipe2(quit_, O_CLOEXEC) != 0) {
    // Without a watcher the signals keep their usual effect rather than being held back.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  active_ = true;
  thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    WriteByte(quit_[1]);
    thread_.join();
  }
  for (int fd : {signals_, quit_[0], quit_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  // A signal that came after the watcher ended is delivered now, with its usual effect.
  if (active_) {
    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

void SignalWatcher::Run() {
  bool first = true;
  for (;;) {
    pollfd fds[2] = {{signals_, POLLIN, 0}, {quit_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    signalfd_siginfo info{};
    if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    const int sig = static_cast<int>(info.ssi_signo);
    // Only the first counts. A second one (Ctrl-C pressed again, a supervisor's second SIGTERM)
    // comes while the run is already stopping, which takes a fraction of a second: ending the
    // program then would cut off the record, the trace and the release of the port, so it is
    // taken and changes nothing.
    if (first) {
      first = false;
      onFirst_(sig);
    }
  }
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

LineRead ReadOperatorLine(frontend::RunStop& stop) {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop.WakeDescriptor(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return LineRead::Ended;
    }
    if (stop.Requested()) return LineRead::Stopped;
    if (fds[0].revents == 0) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      if (c == '\n') return LineRead::Line;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return LineRead::Ended;
  }
}

}  // namespace norvane::cli
