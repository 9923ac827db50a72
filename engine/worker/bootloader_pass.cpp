#include "engine/worker/bootloader_pass.h"

#include <string_view>

#include "engine/core/model_catalogue.h"
#include "engine/core/selected_model.h"
#include "engine/worker/model_checks.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"

namespace norvane {

namespace {

constexpr std::string_view kNoErase = "PLC DOES NOT respond to the erasing signal";
constexpr std::string_view kNoUpdate = "PLC DOES NOT respond to the update signal";
constexpr std::string_view kFlashWriteErrorText =
    "Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again";
constexpr std::string_view kTransferFailed = "Firmware update is FAILED";
constexpr std::string_view kUsbSuccess =
    "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";
constexpr std::string_view kComSuccess = "Firmware update is SUCCESSFUL";

}  // namespace

void RunBootloaderPass(const WorkerRun& run) {
  SharedState& state = run.state();

  if (const auto refusal = CheckLoaderMode(state, run.link())) return run.Refuse(*refusal);

  if (SendErase_B(state, run.link()) != kSuccess) return run.Fail(kNoErase);
  if (SendUpdate(state, run.link()) != kSuccess) return run.Fail(kNoUpdate);

  switch (SendFW(state, run.link())) {
    case kSuccess:
      return run.Succeed(SelectedIn(state, ModelGroup::UsbModels) ? kUsbSuccess : kComSuccess);
    case kFlashWriteError: return run.Fail(kFlashWriteErrorText);
    default: return run.Fail(kTransferFailed);
  }
}

}  // namespace norvane
