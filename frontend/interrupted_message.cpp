#include "frontend/interrupted_message.h"

#include "core/shared_state.h"
#include "frontend/status_fields.h"

namespace norvane::frontend {

std::string InterruptedMessage(const std::string& by, std::int32_t phase, std::int32_t progress,
                               bool lastCheck, bool usb) {
  const std::string start = "Update INTERRUPTED by " + by;
  if (lastCheck) {
    return start +
           " during the last check: every block and the end of transfer were acknowledged, "
           "but the check that no late refusal follows was cut short. Run the update again to "
           "be sure; running it again is safe.";
  }
  if (phase == kErasing || phase == kProgramming) {
    return start + " while " + panel::PhaseWord(phase) + " (" + std::to_string(progress) +
           " %): the PLC holds no complete firmware and waits in its loader. " +
           (usb ? "Unplug the PLC and plug it back in" : "Power the PLC off and on") +
           ", then run the update again.";
  }
  return start +
         " before the firmware was written: the PLC may still run its old firmware or "
         "may wait in its loader. Run the update again (" +
         (usb ? "unplug the PLC and plug it back in" : "power the PLC off and on") +
         " first if it does not answer).";
}

}  // namespace norvane::frontend
