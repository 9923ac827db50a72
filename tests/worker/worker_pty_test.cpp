// The worker with the real serial link over a real pseudo-terminal, the simulated PLC on its
// master side; time-outs and waits divided by kDivisor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/model_selection.h"
#include "core/selected_model.h"
#include "engine/identify_plc.h"
#include "engine/model_checks.h"
#include "link/posix/serial_link.h"
#include "sim/pty_server.h"
#include "tests/harness/pty_update.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/scratch_folder.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

// At 10, a wait of one second takes 100 ms of real time. The clock and the link have to be given
// the same divisor, or waits and time-outs no longer fit together.
constexpr unsigned kDivisor = 10;

TEST(WorkerOverPty, Tn5FromApplicationModeReceivesTheImageByteForByte) {
  // 100,003 is 781 * 128 + 35, so the image does not end on a 128-byte boundary and its short
  // remainder has to arrive as well.
  const std::vector<std::uint8_t> image = TestImage(100'003);
  SharedState state;
  std::vector<std::string> events;
  RecordingOperator window(state, events);
  ScaledClock scaled(kDivisor);
  // Wraps the scaled clock from outside, so the events hold the seconds the worker asked for
  // ("wait:1") and not the shortened wait.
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
  // The checks below read the report of a finished run, which means nothing if the run never
  // started.
  ASSERT_TRUE(run.started) << run.error;

  EXPECT_EQ(events, (std::vector<std::string>{"start:off", "wait:1", "timer:stop",
                                              "box:Firmware update is SUCCESSFUL", "start:on"}));
  EXPECT_TRUE(run.report.violations.empty()) << ::testing::PrintToString(run.report.violations);
  EXPECT_EQ(run.Verdict(true), soak::FalseSuccess::None)
      << soak::FalseSuccessText(run.Verdict(true));
  EXPECT_EQ(run.report.image, image);
  EXPECT_FALSE(state.hSerial);
}

// The read-only look over the real link: the wake-up, the handshake, the ID and the two
// registers of the MR5 family cross the terminal, and nothing that would enter the loader.
TEST(IdentifyOverPty, ReadsTheRegistersAndLeavesThePlcInItsFirmware) {
  const test::ScratchFolder scratch("identify-pty");
  const std::string link = scratch.Path("plc");
  sim::SimConfig config;
  config.model = "MR5-KW5-V4";
  std::string error;
  auto plc = sim::PtyServer::Open(config, {.linkPath = link}, error);
  ASSERT_TRUE(plc) << error;

  class PtyLinks final : public LinkProvider {
   public:
    explicit PtyLinks(std::string path) : path_(std::move(path)) {}
    OpenResult OpenComPort(const std::string&) override { return OpenSerialPort(path_, kDivisor); }
    OpenResult OpenUsbDevice() override { return {nullptr, "no USB device here"}; }

   private:
    std::string path_;
  } links(link);
  SharedState state;
  SelectModel(state, "MR5-KW5-V2");
  state.selectedComPort.Set(link);
  const std::vector<std::uint8_t> image = TestImage(20'000);
  state.suppliedImage = std::span<const std::uint8_t>(image);

  const Identification id = IdentifyPlc(state, links);
  const sim::SimReport report = plc->Report();
  plc->Stop();

  EXPECT_EQ(id.found, PlcFound::Application);
  EXPECT_EQ(id.message, "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ");
  EXPECT_EQ(ReportedModel(SelectedFacts(state), id.report), "MR5-KW5-V4");
  EXPECT_TRUE(report.Untouched());
  EXPECT_EQ(report.mode, sim::PlcMode::Application);
  EXPECT_EQ(report.counters.Of(sim::Request::ReadD1001), 1);
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
}

}  // namespace
}  // namespace norvane::testing
