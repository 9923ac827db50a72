// The worker with the real serial link over a real pseudo-terminal, the simulated PLC on its
// master side; time-outs and waits divided by kDivisor.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "build_config.h"
#include "engine/core/model_selection.h"
#include "engine/worker/update_worker.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "tests/support/scaled_clock.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

TEST(WorkerOverPty, Tn5FromApplicationModeReceivesTheImageByteForByte) {
  const std::vector<std::uint8_t> image = TestImage(100'003);
  sim::SimConfig config;
  config.model = "TN5";
  config.expectedImage = std::span<const std::uint8_t>(image);
  std::string error;
  auto plc = sim::PtyServer::Open(config, {}, error);
  ASSERT_TRUE(plc) << error;

  SharedState state;
  SelectModel(state, "TN5");
  state.selectedComPort.Set(plc->SlavePath());
  state.suppliedImage = std::span<const std::uint8_t>(image);
  std::vector<std::string> events;
  RecordingOperator window(state, events);
  ScaledClock scaled(kDivisor);
  RecordingClock clock(scaled, events);
  auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  BurnParams params{&window, &state, links.get(), &clock};
  StartBurn(&params);

  EXPECT_EQ(events, (std::vector<std::string>{"start:off", "wait:1", "timer:stop",
                                              "box:Firmware update is SUCCESSFUL", "start:on"}));
  ASSERT_TRUE(plc->WaitForUpdates(1, std::chrono::seconds(5)));
  const sim::SimReport report = plc->Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  EXPECT_EQ(report.image, image);
  EXPECT_FALSE(state.hSerial);
}

}  // namespace
}  // namespace norvane::testing
