/*
 * Callers of SystemClock share one stateless clock, built on the first call, whose sleep blocks
 * the calling thread.
 */
#include "link/clock.h"

#include <chrono>
#include <thread>

namespace norvane {

namespace {
class RealClock final : public Clock {
 public:
  void SleepSeconds(unsigned seconds) override {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
};
}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace norvane
