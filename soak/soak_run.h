// One complete update against the simulated PLC in process, under virtual time, and what it
// ended with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim/sim_plc.h"
#include "soak/quick_operator.h"
#include "soak/run_plan.h"
#include "tests/harness/verdict.h"

namespace norvane::soak {

struct RunResult {
  std::string message;    // the final message; empty if the run showed none
  int finalMessages = 0;  // messages other than the reconnect prompts: exactly one expected
  bool success = false;
  // A success although the PLC's erase was closed early or it did not end up with exactly the
  // image that was sent.
  FalseSuccess falseSuccess = FalseSuccess::None;
  std::chrono::microseconds virtualTime{0};
  std::chrono::microseconds budget{0};
  std::vector<std::string> violations;  // what the simulated PLC found wrong in the host
  bool eraseClosedEarly = false;        // the PLC's erase was closed after too few steps
};

RunResult RunUpdate(const RunPlan& plan);

// What a run of `plan` ended with, from the operator's view and the PLC's report: the one
// place where a run's success, false success and retry budget are judged, for the in-process
// runs and the runs over a pseudo-terminal alike.
RunResult Judged(const RunPlan& plan, const QuickOperator& window, const sim::SimReport& report,
                 std::chrono::microseconds virtualTime);

}  // namespace norvane::soak
