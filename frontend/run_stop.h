// Stopping an update: a window's confirmed close, or on the command line a signal or the
// console's close. A stop does not tear the worker down: every later link operation of the run
// moves no bytes and returns at once (the link itself is closed at its next operation, which
// releases the port), no further link is opened, the whole-second waits end and a prompt that
// waits for the operator returns, so the run runs out by itself on its own thread, closes its
// link and returns. A read or write already under way ends at once too on the links of a
// provider given the stop's WakeForLinks(); on another it ends at its own time-out (at most 7 s,
// link/link.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "link/clock.h"
#include "link/link.h"

namespace norvane::frontend {

// The request of a stop, seen by every thread of the run. Each platform provides
// run_stop_<platform>.cpp (the wake descriptor).
class RunStop {
 public:
  RunStop();
  ~RunStop();
  RunStop(const RunStop&) = delete;
  RunStop& operator=(const RunStop&) = delete;

  // Asks for the stop, on behalf of `signal` when a signal asks (0: a window's close); only the
  // first request counts.
  void Request(int signal = 0);
  bool Requested() const { return requested_.load(); }
  int Signal() const { return signal_.load(); }  // 0 while none was requested, or for a close
  // Waits `duration`, or until a stop is requested; returns whether one was.
  bool WaitFor(std::chrono::milliseconds duration);
  // A descriptor that becomes readable once a stop is requested (POSIX); -1 where none exists.
  int WakeDescriptor() const { return wake_[0]; }
  // What the links' waits watch, so that a stop ends a read or write under way at once: the
  // wake descriptor on POSIX, a manual-reset event on Windows. Give it to the platform's link
  // provider (MakeSystemLinkProvider) of a run that this stop stops.
  LinkWake WakeForLinks() const;

 private:
  void Wake();  // the platform's part of a request: the wake descriptor

  std::atomic<bool> requested_{false};
  std::atomic<int> signal_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  int wake_[2] = {-1, -1};
  std::intptr_t wakeEvent_ = -1;  // Windows: the event's HANDLE
};

// The given links until a stop is requested; then the links it gave out close and go silent,
// and opens fail with a sentence that says why.
class StoppableLinks final : public LinkProvider {
 public:
  // `inner` and `stop` must outlive this provider and every link it gives out.
  StoppableLinks(LinkProvider& inner, const RunStop& stop) : inner_(inner), stop_(stop) {}

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

 private:
  OpenResult Wrap(OpenResult opened);

  LinkProvider& inner_;
  const RunStop& stop_;
};

// The worker's whole-second waits, cut short by a stop.
class StoppableClock final : public Clock {
 public:
  // Real time, waited on the stop, so that a stop ends a wait under way; each wait divided by
  // `divisor` (tests only).
  explicit StoppableClock(RunStop& stop, unsigned divisor = 1)
      : inner_(nullptr), stop_(stop), divisor_(divisor == 0 ? 1 : divisor) {}
  // The waits of `inner` (a test's virtual clock), none once a stop is requested; a wait under
  // way ends as `inner` ends it.
  StoppableClock(Clock& inner, RunStop& stop) : inner_(&inner), stop_(stop), divisor_(1) {}

  void SleepSeconds(unsigned seconds) override;

 private:
  Clock* inner_;  // null: real time
  RunStop& stop_;
  const unsigned divisor_;
};

}  // namespace norvane::frontend
