// One complete update against the simulated PLC in process, under virtual time, and what it
// ended with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "soak/run_plan.h"
#include "soak/verdict.h"

namespace norvane::soak {

struct RunResult {
  std::string message;  // the final message; empty if the run showed none
  int finalMessages = 0;  // messages other than the reconnect prompts: exactly one expected
  bool success = false;
  // A success although the PLC's erase was closed early or it did not end up with exactly the
  // image that was sent.
  FalseSuccess falseSuccess = FalseSuccess::None;
  std::chrono::microseconds virtualTime{0};
  std::chrono::microseconds budget{0};
  std::vector<std::string> violations;  // what the simulated PLC found wrong in the host
  bool eraseClosedEarly = false;         // the PLC's erase was closed after too few steps
};

RunResult RunUpdate(const RunPlan& plan);

}  // namespace norvane::soak
