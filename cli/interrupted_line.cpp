#include "cli/interrupted_line.h"

#include "cli/interrupt.h"
#include "frontend/interrupted_message.h"

namespace norvane::cli {

// The windows' sentences (frontend/interrupted_message.h), with the signal that stopped it.
std::string InterruptedLine(int signal, const StatusSample& at, bool usb) {
  return frontend::InterruptedMessage(SignalName(signal), at.phase, at.progress, at.lastCheck, usb);
}

}  // namespace norvane::cli
