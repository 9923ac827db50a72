#include "soak/pty_run.h"

#include <chrono>

#include "soak/quick_operator.h"
#include "tests/harness/pty_update.h"

namespace norvane::soak {

RunResult RunUpdateOverPty(const RunPlan& plan, unsigned timeDivisor) {
  QuickOperator window;
  PtyUpdateSetup setup;
  setup.model = plan.model;
  setup.plc = SimConfigFor(plan);
  // The PLC's own delays shrink with the time-outs, so that a reply keeps its place among them.
  for (sim::FaultRule& rule : setup.plc.faults) rule.delay /= timeDivisor;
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
