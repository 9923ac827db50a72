// One update over a real pseudo-terminal, shared by the soak and the tests: the simulated PLC
// serves the master side from its own thread behind a symbolic link that stands for the COM
// port and the USB device alike; the worker runs with the termios link, its time-outs (and,
// unless the caller brings its own clock, its whole-second waits) divided by `timeDivisor`.
// What the PLC ended up with is judged by the one false-success verdict (tests/harness/verdict.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/shared_state.h"
#include "engine/operator.h"
#include "link/clock.h"
#include "sim/pty_server.h"
#include "sim/sim_config.h"
#include "sim/sim_plc.h"
#include "tests/harness/verdict.h"

namespace norvane::soak {

struct PtyUpdateSetup {
  std::string model;
  sim::SimConfig plc;                   // its model and expected image are set from here
  std::span<const std::uint8_t> image;  // supplied to the worker and expected by the PLC
  Operator* window = nullptr;
  unsigned timeDivisor = 1;
  Clock* clock = nullptr;        // unset: the waits divided by timeDivisor
  SharedState* state = nullptr;  // unset: a state of its own (fresh, as at start-up)
  std::string name = "update";   // part of the port's path, unique per process
  // Runs once the PLC is up, before the worker starts (to hand the server to an operator).
  std::function<void(sim::PtyServer&)> started;
};

struct PtyUpdate {
  bool started = false;  // false: the PLC could not start, `error` says why
  std::string error;
  std::string port;  // the path the worker opened
  sim::SimReport report;
  std::chrono::steady_clock::duration elapsed{};
  std::span<const std::uint8_t> sent;  // the image bytes the model's loader should receive

  // The verdict on a run that ended with the success message or not.
  FalseSuccess Verdict(bool endedWithSuccess) const {
    return JudgeSuccess(endedWithSuccess, report, sent);
  }
};

PtyUpdate UpdateOverPty(const PtyUpdateSetup& setup);

}  // namespace norvane::soak
