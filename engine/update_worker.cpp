#include "engine/update_worker.h"

#include <string>
#include <utility>

#include "core/firmware_image.h"
#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "engine/application_pass.h"
#include "engine/bootloader_pass.h"
#include "engine/state_messages.h"
#include "engine/worker_run.h"
#include "protocol/app_mode.h"

namespace norvane {

namespace {

constexpr char kNoImage[] =
    "The firmware image could not be loaded, so nothing was sent to the PLC. "
    "Rebuild the program with its firmware image, or supply the image file again.";

// The ends before the link was opened: no counters have moved, so only the elapsed time goes
// back to 0 (after the timer was stopped with the message) and the button comes back.
void EndWithoutLink(const WorkerRun& run, bool imageLoaded) {
  run.window().EnableStart(true);
  Set(run.state().elapsedTime, 0);
  if (imageLoaded) CloseFile(run.state());
}

// One handshake and the pass it leads to. Returns whether the run goes on with another pass.
bool RunPass(const WorkerRun& run) {
  SharedState& state = run.state();
  DummyComm(state, run.link());  // only wakes the line; its outcome does not matter
  const ResultCode mode = ConfirmComm(state, run.link());
  switch (mode) {
    case ApplicationMode: return RunApplicationPass(run) == PassEnd::NextPass;
    case BootloaderMode: RunBootloaderPass(run); return false;
    default: run.Fail(StateMessage(WorkerState::Handshake, mode)); return false;
  }
}

}  // namespace

std::string CannotOpenText(const SharedState& state) {
  const std::string port = SelectedIn(state, ModelGroup::UsbModels) ? "USB"
                                                                    : state.selectedComPort.Get();
  return "CANNOT open " + port + " Port!!!";
}

std::optional<std::string> ImageRefusal(SharedState& state) {
  if (!LoadFile(state)) return std::string(kNoImage);
  SizeCheck size = CheckFileSize(state);
  CloseFile(state);
  if (!size.pass) return std::move(size.message);
  return std::nullopt;
}

int StartBurn(BurnParams* param) {
  const WorkerRun run(*param);
  SharedState& state = run.state();
  state.reported = {};
  state.lastCheck.store(false);

  if (!LoadFile(state)) {
    run.Fail(kNoImage);
    EndWithoutLink(run, false);
    return 0;
  }
  run.window().EnableStart(false);

  if (const SizeCheck size = CheckFileSize(state); !size.pass) {
    run.Fail(size.message);
    EndWithoutLink(run, true);
    return 0;
  }

  if (!run.OpenLink()) {
    run.FailToOpen(CannotOpenText(state));
    EndWithoutLink(run, true);
    return 0;
  }

  // No limit on the passes: each accepted erase request leads to one more handshake.
  while (RunPass(run)) {
  }

  FinishBurn(param);
  return 0;
}

void FinishBurn(BurnParams* param) {
  SharedState& state = *param->state;
  Set(state.elapsedTime, 0);
  Set(state.flashStatus, kIdle);
  Set(state.progress, 0);
  Set(state.errCounter, 0);
  Set(state.totalErrCounter, 0);
  state.lastCheck.store(false);
  param->window->EnableStart(true);
  state.hSerial.reset();
  CloseFile(state);
}

}  // namespace norvane
