// What the record and the last line say of a stopped update, for each point the stop can come.
#include "frontend/interrupted_message.h"

#include <gtest/gtest.h>

#include "core/shared_state.h"

namespace norvane::frontend {
namespace {

TEST(InterruptedMessage, SaysWhatThePlcMayHoldWhereTheStopCame) {
  struct Case {
    const char* by;
    std::int32_t phase;
    std::int32_t progress;
    bool lastCheck;
    const char* text;
    bool usb = false;
  } cases[] = {
      {"SIGINT", kIdle, 0, false,
       "Update INTERRUPTED by SIGINT before the firmware was written: the PLC may still run its "
       "old firmware or may wait in its loader. Run the update again (power the PLC off and on "
       "first if it does not answer)."},
      {"SIGTERM", kErasing, 40, false,
       "Update INTERRUPTED by SIGTERM while Erasing (40 %): the PLC holds no complete firmware "
       "and waits in its loader. Power the PLC off and on, then run the update again."},
      {"closing the window", kProgramming, 99, false,
       "Update INTERRUPTED by closing the window while Programming (99 %): the PLC holds no "
       "complete firmware and waits in its loader. Power the PLC off and on, then run the "
       "update again."},
      // Every block and the end of transfer acknowledged: the panel still says Programming
      // 100 %, but only the last check was cut short.
      {"SIGINT", kProgramming, 100, true,
       "Update INTERRUPTED by SIGINT during the last check: every block and the end of transfer "
       "were acknowledged, but the check that no late refusal follows was cut short. Run the "
       "update again to be sure; running it again is safe."},
      {"closing the window", kProgramming, 100, true,
       "Update INTERRUPTED by closing the window during the last check: every block and the end "
       "of transfer were acknowledged, but the check that no late refusal follows was cut "
       "short. Run the update again to be sure; running it again is safe."},
      // A USB model's loader restarts when it is unplugged and plugged back in.
      {"SIGINT", kProgramming, 40, false,
       "Update INTERRUPTED by SIGINT while Programming (40 %): the PLC holds no complete "
       "firmware and waits in its loader. Unplug the PLC and plug it back in, then run the "
       "update again.",
       true},
      {"SIGINT", kProgramming, 100, true,
       "Update INTERRUPTED by SIGINT during the last check: every block and the end of transfer "
       "were acknowledged, but the check that no late refusal follows was cut short. Run the "
       "update again to be sure; running it again is safe.",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterruptedMessage(c.by, c.phase, c.progress, c.lastCheck, c.usb), c.text);
  }
}

}  // namespace
}  // namespace norvane::frontend
