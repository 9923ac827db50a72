// One complete update over a real pseudo-terminal: the termios link with its time-outs divided
// by `timeDivisor`, the simulated PLC serving the master side from its own thread. The budget
// is checked on the elapsed real time multiplied back by the divisor.
#pragma once

#include "soak/run_plan.h"
#include "soak/soak_run.h"

namespace norvane::soak {

RunResult RunUpdateOverPty(const RunPlan& plan, unsigned timeDivisor);

}  // namespace norvane::soak
