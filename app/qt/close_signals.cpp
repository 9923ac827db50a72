#include "app/qt/close_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace norvane {

namespace {

constexpr int kTaken[] = {SIGINT, SIGTERM};

sigset_t TakenSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kTaken) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

}  // namespace

CloseSignals::CloseSignals() {
  const sigset_t set = TakenSignals();
  // Blocking comes first: an unblocked signal would take its default action instead of waiting for
  // the descriptor.
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  descriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (descriptor_ < 0) {
    // Without a way to take them the signals keep their usual effect.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  blocked_ = set;
}

CloseSignals::~CloseSignals() {
  // The notifier watches the descriptor, so it goes before the descriptor is closed.
  notifier_.reset();
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  ::pthread_sigmask(SIG_UNBLOCK, &blocked_, nullptr);
}

void CloseSignals::Deliver(std::function<void(int)> onFirst) {
  if (descriptor_ < 0) return;
  onFirst_ = std::move(onFirst);
  notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Take(); });
}

void CloseSignals::Take() {
  signalfd_siginfo info{};
  while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int sig = static_cast<int>(info.ssi_signo);
    // Only the first counts: a second one comes while the run stops (which takes a fraction of
    // a second), and ending the program then would cut off its record and the release of the
    // port.
    if (first_) {
      first_ = false;
      if (onFirst_) onFirst_(sig);
    }
  }
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(signal);
  }
}

// The window is captured by reference and must outlive the delivery. SIGINT gives status 130,
// SIGTERM 143.
void LeaveOnSignals(CloseSignals& taken, MainWindow& window) {
  taken.Deliver([&window](int signal) {
    const std::string name = SignalName(signal);
    window.Leave(name, name, 128 + signal);
  });
}

}  // namespace norvane
