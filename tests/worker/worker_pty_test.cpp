// The worker with the real serial link over a real pseudo-terminal, the simulated PLC on its
// master side; time-outs and waits divided by kDivisor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soak/pty_update.h"
#include "tests/support/scaled_clock.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

TEST(WorkerOverPty, Tn5FromApplicationModeReceivesTheImageByteForByte) {
  const std::vector<std::uint8_t> image = TestImage(100'003);
  SharedState state;
  std::vector<std::string> events;
  RecordingOperator window(state, events);
  ScaledClock scaled(kDivisor);
  RecordingClock clock(scaled, events);
  soak::PtyUpdateSetup setup;
  setup.model = "TN5";
  setup.image = image;
  setup.window = &window;
  setup.timeDivisor = kDivisor;
  setup.clock = &clock;
  setup.state = &state;
  setup.name = "worker-tn5";
  const soak::PtyUpdate run = soak::UpdateOverPty(setup);
  ASSERT_TRUE(run.started) << run.error;

  EXPECT_EQ(events, (std::vector<std::string>{"start:off", "wait:1", "timer:stop",
                                              "box:Firmware update is SUCCESSFUL", "start:on"}));
  EXPECT_TRUE(run.report.violations.empty()) << ::testing::PrintToString(run.report.violations);
  EXPECT_EQ(run.Verdict(true), soak::FalseSuccess::None)
      << soak::FalseSuccessText(run.Verdict(true));
  EXPECT_EQ(run.report.image, image);
  EXPECT_FALSE(state.hSerial);
}

}  // namespace
}  // namespace norvane::testing
