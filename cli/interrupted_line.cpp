#include "cli/interrupted_line.h"

#include "cli/interrupt.h"

namespace norvane::cli {

std::string InterruptedLine(int signal, const StatusSample& at, bool usb) {
  const std::string by = "Update INTERRUPTED by " + SignalName(signal);
  if (at.phase == kErasing || at.phase == kProgramming) {
    return by + " while " + std::string(PhaseName(at.phase)) + " (" +
           std::to_string(at.progress) +
           " %): the PLC holds no complete firmware and waits in its loader. " +
           (usb ? "Unplug the PLC and plug it back in" : "Power the PLC off and on") +
           ", then run the update again.";
  }
  return by + " before the firmware was written: the PLC may still run its old firmware or "
              "may wait in its loader. Run the update again (" +
         (usb ? "unplug the PLC and plug it back in" : "power the PLC off and on") +
         " first if it does not answer).";
}

}  // namespace norvane::cli
