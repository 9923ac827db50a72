#include "soak/soak_run.h"

#include "core/model_selection.h"
#include "core/shared_state.h"
#include "engine/update_worker.h"
#include "sim/sim_link.h"
#include "sim/sim_model.h"
#include "soak/retry_budget.h"
#include "tests/harness/verdict.h"

namespace norvane::soak {

RunResult Judged(const RunPlan& plan, const QuickOperator& window, const sim::SimReport& report,
                 std::chrono::microseconds virtualTime) {
  // The result is dereferenced unchecked, so plan.model must name a model the simulator knows.
  const sim::SimModel model = *sim::FindSimModel(plan.model);
  const auto length = static_cast<std::uint32_t>(plan.image.size());
  const auto sent = plan.image.first(model.TransferLength(length));

  RunResult result;
  result.message = window.last;
  result.finalMessages = window.finals;
  result.success = window.lastIcon == MessageIcon::Information && window.finals == 1;
  result.falseSuccess = JudgeSuccess(result.success, report, sent);
  result.virtualTime = virtualTime;
  // Each pass begins by waking the line with five wake-up frames.
  const int passes = (report.counters.Of(sim::Request::WakeUp) + 4) / 5;
  // The division above rounds up: 5 wake-up frames are one pass, 6 are two, none is zero.
  result.budget = RetryBudget(passes, model.EraseSteps(length), model.Blocks(length));
  result.violations = report.violations;
  result.eraseClosedEarly = report.eraseClosedEarly;
  return result;
}

RunResult RunUpdate(const RunPlan& plan) {
  sim::SimConfig config = SimConfigFor(plan);
  config.pace = plan.paced;
  sim::SimLinkProvider plc(config);

  SharedState state;
  SelectModel(state, plan.model);
  state.selectedComPort.Set("COM7");
  state.suppliedImage = plan.image;
  QuickOperator window;
  // These pointers lead to locals, which Judged reads as soon as StartBurn returns.
  BurnParams params{&window, &state, &plc, &plc.clock()};
  StartBurn(&params);
  return Judged(plan, window, plc.Report(), plc.Now());
}

}  // namespace norvane::soak
