// Stopping an update when the operator closes the window during it: the request, and the link
// provider and clock that obey it. A stop does not tear the worker down: every later link
// operation of the run moves no bytes and returns at once (the link itself is closed at its
// next operation, which releases the port), no further link is opened and the whole-second
// waits end, so the run runs out by itself on its own thread, closes its link and returns.
// An operation already under way ends at its own time-out (at most 7 s, link/link.h).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "link/clock.h"
#include "link/link.h"

namespace norvane::frontend {

class RunStop {
 public:
  void Request() { requested_.store(true); }
  bool Requested() const { return requested_.load(); }

 private:
  std::atomic<bool> requested_{false};
};

// The given links until a stop is requested; then the links it gave out close and go silent,
// and opens fail with a sentence that says why. The windows and the command line both stop
// their runs through it, each with its own request.
class StoppableLinks final : public LinkProvider {
 public:
  // `inner` and `stop` must outlive this provider and every link it gives out.
  StoppableLinks(LinkProvider& inner, const RunStop& stop)
      : StoppableLinks(inner, [&stop] { return stop.Requested(); }) {}
  // `stopped` says whether a stop is requested; it is asked on the threads that use the links,
  // and it and `inner` must outlive this provider and every link it gives out.
  StoppableLinks(LinkProvider& inner, std::function<bool()> stopped)
      : inner_(inner), stopped_(std::move(stopped)) {}

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

 private:
  OpenResult Wrap(OpenResult opened);

  LinkProvider& inner_;
  std::function<bool()> stopped_;
};

// The given clock's waits, skipped once a stop is requested (a wait under way ends as usual).
class StoppableClock final : public Clock {
 public:
  StoppableClock(Clock& inner, const RunStop& stop) : inner_(inner), stop_(stop) {}
  void SleepSeconds(unsigned seconds) override {
    if (!stop_.Requested()) inner_.SleepSeconds(seconds);
  }

 private:
  Clock& inner_;
  const RunStop& stop_;
};

}  // namespace norvane::frontend
