// Whether a run that ended with the success message earned it, judged from what the simulated
// PLC ended up with. One verdict for the in-process runs and the runs over a pseudo-terminal.
#pragma once

#include <cstdint>
#include <span>

#include "sim/sim_plc.h"

namespace norvane::soak {

enum class FalseSuccess {
  None,              // no success, or one the PLC bears out
  EraseClosedEarly,  // the erase was closed after fewer ERASE steps than the image needs
  BlocksMissing,     // the PLC did not receive every block
  EndNotTaken,       // every block arrived, but the PLC never took the end of transfer
  OtherImage,        // every block arrived, but the bytes differ from the image sent
};

// `sent`: the image bytes the model's loader should have received (the transfer length).
FalseSuccess JudgeSuccess(bool success, const sim::SimReport& report,
                          std::span<const std::uint8_t> sent);

// "the erase was closed after fewer steps than needed", ...
const char* FalseSuccessText(FalseSuccess kind);

}  // namespace norvane::soak
