// What the worker leaves behind and what it picks up again: the panel during and after the
// final box, a second run on the same state, and the reopen after a prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/worker/clean_end.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

const char kPowerCycle[] = "Please POWER OFF=>ON the PLC, and then press OK to continue";

TEST(WorkerCleanup, RetriesStayOnThePanelUntilTheBoxIsClosedAndTheNextRunStartsClean) {
  SharedState state;
  const std::vector<std::uint8_t> image = TestImage(50'000);

  UpdateSetup failing;
  failing.state = &state;
  failing.model = "TN5";
  failing.image = std::span<const std::uint8_t>(image);
  failing.plc.startMode = sim::PlcMode::Loader;
  failing.plc.blockFaults.push_back({5, 6, false});  // six NAKs: the transfer gives up
  const UpdateRun first = RunUpdate(failing);
  ASSERT_EQ(first.boxes.size(), 1u);
  EXPECT_EQ(first.boxes[0].text, "Firmware update is FAILED");
  EXPECT_EQ(first.boxes[0].flashStatus, kProgramming);
  EXPECT_GE(first.boxes[0].totalErrCounter, 6);
  EXPECT_EQ(Get(state.totalErrCounter), 0);

  // The PLC stays in its loader; the new run reloads the image, reopens the link, erases again
  // and sends the image from its first byte.
  UpdateSetup again = failing;
  again.plc.blockFaults.clear();
  const UpdateRun second = RunUpdate(again);
  EXPECT_EQ(second.valuesAtStart, (std::vector<std::int32_t>{0, 0, 0, 0}));
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, "Firmware update is SUCCESSFUL");
  EXPECT_EQ(second.opens, (std::vector<std::string>{"COM7"}));
  EXPECT_TRUE(second.report.updateComplete);
  EXPECT_TRUE(std::equal(second.report.image.begin(), second.report.image.end(), image.begin(),
                         image.end()));
  ExpectCleanEnd(second);
}

TEST(WorkerCleanup, ReopenUsesThePortPickedWhileThePromptWasOpen) {
  const std::vector<std::uint8_t> image = TestImage(70'000);
  UpdateSetup setup;
  setup.model = "MR5-R-V2";
  setup.port = "COM3";
  setup.image = std::span<const std::uint8_t>(image);
  setup.onBox = [](SharedState& state, const Box& box) {
    if (box.text == kPowerCycle) state.selectedComPort.Set("COM4");
  };
  const UpdateRun run = RunUpdate(setup);
  EXPECT_EQ(run.opens, (std::vector<std::string>{"COM3", "COM4"}));
  ASSERT_FALSE(run.boxes.empty());
  EXPECT_EQ(run.boxes.back().text, "Firmware update is SUCCESSFUL");
  EXPECT_TRUE(run.report.updateComplete);
}

TEST(WorkerCleanup, ReopenThatFailsEndsWithNoResponseToTheHandshake) {
  const std::vector<std::uint8_t> image = TestImage(70'000);
  UpdateSetup setup;
  setup.model = "MR5-R-V2";
  setup.port = "COM3";
  setup.links.comPort = "COM3";
  setup.image = std::span<const std::uint8_t>(image);
  setup.onBox = [](SharedState& state, const Box& box) {
    if (box.text == kPowerCycle) state.selectedComPort.Set("COM9");  // no such port
  };
  const UpdateRun run = RunUpdate(setup);
  EXPECT_EQ(run.opens, (std::vector<std::string>{"COM3", "COM9"}));
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[1].text, "NO RESPONSE @ State 1");
  EXPECT_FALSE(run.boxes[1].linkOpen);
  ExpectCleanEnd(run);
}

}  // namespace
}  // namespace norvane::testing
