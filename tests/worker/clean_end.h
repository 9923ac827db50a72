// What every end of an update leaves behind, success or failure: the seconds timer stopped
// once, Start enabled as the last thing done, the panel idle with its counters at 0, and the
// link and the image released.
#pragma once

#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {

inline void ExpectCleanEnd(const UpdateRun& run) {
  EXPECT_EQ(run.timerStops, 1);
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.back(), "start:on") << ::testing::PrintToString(run.events);
  EXPECT_EQ(run.startEnabled, true);
  EXPECT_EQ(run.flashStatus, kIdle);
  EXPECT_EQ(run.progress, 0);
  EXPECT_EQ(run.errCounter, 0);
  EXPECT_EQ(run.totalErrCounter, 0);
  EXPECT_EQ(run.elapsedTime, 0);
  EXPECT_FALSE(run.linkOpenAfter);
  EXPECT_FALSE(run.imageHeldAfter);
}

}  // namespace norvane::testing
