// A read-only look at the connected PLC: the update's own opening of the link, wake-up,
// handshake and model checks (the ID request and the register and version reads the selected
// model's checks use), and nothing after them. No erase request is sent, so a PLC running its
// firmware keeps running it, and a PLC in its loader is asked only for its ID and version.
#pragma once

#include <string>

#include "core/plc_report.h"
#include "core/shared_state.h"
#include "link/link.h"
#include "protocol/result_code.h"

namespace norvane {

// What the handshake found.
enum class PlcFound {
  NotOpened,    // the link could not be opened
  Application,  // running its firmware
  Loader,       // already in its loader
  RunMode,      // running its program in RUN mode: it refuses the handshake
  Silent,       // no reply to the handshake: not a byte came
  NoReply,      // bytes came, but none of them a usable reply (a line full of noise)
  Refused,      // another refusal of the handshake
};

struct Identification {
  PlcFound found = PlcFound::NotOpened;
  ResultCode handshake = 0;  // ConfirmComm's result; 0 when the link was not opened
  PlcReport report;          // what the PLC answered
  // Whether an update of the selected model with the run's image would go on to erase and
  // write: the image fits the model and the PLC passed every check. When not, `message` is the
  // message that update would end with, and `reason` the system's reason when the link could
  // not be opened.
  bool mayWrite = false;
  std::string message;
  std::string reason;
};

// Runs on the selection in `state` (model, port, supplied image) and leaves the link closed.
Identification IdentifyPlc(SharedState& state, LinkProvider& links);

}  // namespace norvane
