#include "engine/bootloader_pass.h"

#include <string_view>

#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "engine/model_checks.h"
#include "protocol/block_transfer.h"
#include "protocol/exchange.h"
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
constexpr std::string_view kUnconfirmed =
    "Firmware update is UNCONFIRMED: every block and the end of transfer were acknowledged, but "
    "the line went away before the last check ended, so a late refusal may have been missed. "
    "The image may be whole; run the update again to be sure.";

}  // namespace

void RunBootloaderPass(const WorkerRun& run) {
  SharedState& state = run.state();

  if (const auto refusal = CheckLoaderMode(state, run.link())) return run.Refuse(*refusal);

  if (SendErase_B(state, run.link()) != kSuccess) return run.Fail(kNoErase);
  if (SendUpdate(state, run.link()) != kSuccess) return run.Fail(kNoUpdate);

  switch (SendFW(state, run.link())) {
    case kSuccess:
      // The end of transfer was the last frame of the pass. A reply to an earlier frame may
      // still be on its way behind a stray byte that was taken for its acknowledgement, while
      // the PLC refused that frame: only a line that stays quiet for as long as the PLC may
      // answer shows that every reply was credited to its own frame; a line that goes away in
      // that time has shown nothing either way.
      state.lastCheck.store(true);
      switch (WaitForQuietLine(state, run.link())) {
        case QuietLine::Kept: break;
        case QuietLine::ByteArrived: return run.Fail(kTransferFailed);
        case QuietLine::Cut: return run.Fail(kUnconfirmed);
      }
      return run.Succeed(SelectedIn(state, ModelGroup::UsbModels) ? kUsbSuccess : kComSuccess);
    case kFlashWriteError: return run.Fail(kFlashWriteErrorText);
    default: return run.Fail(kTransferFailed);
  }
}

}  // namespace norvane
