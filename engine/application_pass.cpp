#include "engine/application_pass.h"

#include <string_view>

#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "engine/model_checks.h"
#include "engine/state_messages.h"
#include "protocol/app_mode.h"

namespace norvane {

namespace {

constexpr std::string_view kReplugPrompt =
    "Please REPLUG the USB Cable, and then press OK to continue";
constexpr std::string_view kPowerCyclePrompt =
    "Please POWER OFF=>ON the PLC, and then press OK to continue";

// After the accepted erase request: the USB models are re-plugged and the power-cycle models
// powered off and on, both with the link closed and reopened once the wait is over (the COM
// port by the name selected at that moment); every other model keeps its open link.
// The wait is the model's own: how long its loader takes to come up after the prompt.
void Reconnect(const WorkerRun& run) {
  const ModelFacts& model = SelectedFacts(run.state());
  const bool replug = InGroup(model, ModelGroup::UsbModels);
  if (!replug && !InGroup(model, ModelGroup::PowerCycleModels)) {
    run.clock().SleepSeconds(model.reconnectWait);
    return;
  }
  run.CloseLink();
  run.Prompt(replug ? kReplugPrompt : kPowerCyclePrompt);
  run.clock().SleepSeconds(model.reconnectWait);
  run.OpenLink();  // a failed reopen shows up as no reply to the next handshake
}

}  // namespace

PassEnd RunApplicationPass(const WorkerRun& run) {
  SharedState& state = run.state();

  if (const auto refusal = CheckApplicationMode(state, run.link())) {
    run.Refuse(*refusal);
    return PassEnd::EndRun;
  }

  // State 3: ask the firmware to hand over to its loader.
  if (const ResultCode r = SendErase_A(state, run.link()); r != kSuccess) {
    run.Fail(StateMessage(WorkerState::EraseRequest, r));
    return PassEnd::EndRun;
  }

  Reconnect(run);
  return PassEnd::NextPass;
}

}  // namespace norvane
