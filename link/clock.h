// The worker's waits of whole seconds (after a reconnect prompt). Production uses real time;
// tests substitute a virtual clock (the simulated PLC's in-process links offer one) or a scaled
// one. It sits below the worker, so that the simulated PLC, which judges the worker, need not
// link it.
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
