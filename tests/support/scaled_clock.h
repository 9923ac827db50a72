// Whole-second waits shortened by a divisor, for the tests (and the soak) that run over real
// pseudo-terminals with the link's time-outs divided the same way.
#pragma once

#include <chrono>
#include <thread>

#include "link/clock.h"

namespace norvane::testing {

class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(unsigned divisor) : divisor_(divisor) {}
  void SleepSeconds(unsigned seconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 1000 / divisor_));
  }

 private:
  unsigned divisor_;
};

}  // namespace norvane::testing
