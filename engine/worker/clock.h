// The worker's waits of whole seconds (after a reconnect prompt). Production uses real time;
// tests substitute a virtual or scaled clock.
#pragma once

namespace norvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void SleepSeconds(unsigned seconds) = 0;
};

// Real time, as the shipped programs use it.
Clock& SystemClock();

}  // namespace norvane
