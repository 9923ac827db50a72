/*
 * Turns termination signals into events of the Qt event loop, so that they are handled as ordinary
 * code and not inside an asynchronous signal handler. The constructor blocks the signals and opens
 * a signalfd for them, Deliver attaches a notifier to that descriptor, and Take reads what has
 * arrived. A signal that comes before Deliver stays pending and is read once the notifier runs.
 */
#include "app/qt/close_signals.h"

#include <csignal>
#include <string>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace norvane {

namespace {

constexpr int kTaken[] = {SIGINT, SIGTERM};

sigset_t TakenSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kTaken) {
    struct sigaction current{};
    // A signal ignored at start is left out of the set; otherwise it would be read from the
    // descriptor and end a program that was told to ignore it.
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
  // The descriptor is non-blocking, so the read fails once nothing is pending and the GUI thread
  // is not held up.
  while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const int sig = static_cast<int>(info.ssi_signo);
    if (first_) {
      // Cleared before the call, so that a signal read while onFirst_ is still running counts as
      // the second.
      first_ = false;
      if (onFirst_) onFirst_(sig);
      continue;
    }
    // The second: end now, as the signal would have ended the program without this.
    std::signal(sig, SIG_DFL);
    // The signal is still blocked here; raised like that it would only stay pending, so it is
    // unblocked in this thread first.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached: the default action of both signals ends the program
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
