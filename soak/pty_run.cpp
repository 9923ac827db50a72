#include "soak/pty_run.h"

#include <chrono>

#include "tests/harness/pty_update.h"
#include "soak/quick_operator.h"

namespace norvane::soak {

RunResult RunUpdateOverPty(const RunPlan& plan, unsigned timeDivisor) {
  QuickOperator window;
  PtyUpdateSetup setup;
  setup.model = plan.model;
  setup.plc = SimConfigFor(plan);
  setup.image = plan.image;
  setup.window = &window;
  setup.timeDivisor = timeDivisor;
  setup.name = "soak";
  const PtyUpdate run = UpdateOverPty(setup);
  if (!run.started) {
    RunResult result;
    result.message = "(the simulated PLC could not start: " + run.error + ")";
    return result;
  }
  return Judged(plan, window, run.report,
                std::chrono::duration_cast<std::chrono::microseconds>(run.elapsed) * timeDivisor);
}

}  // namespace norvane::soak
