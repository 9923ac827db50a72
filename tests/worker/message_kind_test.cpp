// What each message tells its front end besides its text: a reconnect prompt, a failure, the
// open failure with the system's reason, or the success; and the reason of a reopen that
// failed after a prompt, carried by the failure that follows it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

using sim::PlcMode;
using sim::SimConfig;

// The simulated PLC, except that the opens from the `failFrom`th on (counted from 1) fail
// with `reason`.
class FailingReopen final : public LinkProvider {
 public:
  FailingReopen(SimConfig config, int failFrom, std::string reason)
      : sim_(std::move(config)), failFrom_(failFrom), reason_(std::move(reason)) {}
  // The count goes up before the comparison. With failFrom 2 the first open (1 >= 2 is false)
  // reaches the simulator, and the second (2 >= 2) returns a null link with the reason.
  OpenResult OpenComPort(const std::string& name) override {
    return ++opens_ >= failFrom_ ? OpenResult{nullptr, reason_} : sim_.OpenComPort(name);
  }
  // Shares its counter with OpenComPort, so failFrom counts the opens of both kinds together.
  OpenResult OpenUsbDevice() override {
    return ++opens_ >= failFrom_ ? OpenResult{nullptr, reason_} : sim_.OpenUsbDevice();
  }

 private:
  sim::SimLinkProvider sim_;
  // A 0 here would fail every open, since the count is already 1 at the first comparison; the test
  // therefore builds no wrapper for rows with 0.
  int failFrom_;
  std::string reason_;
  int opens_ = 0;
};

struct KindCase {
  const char* name;
  std::string model;
  std::string port;
  PlcMode start;
  std::function<void(SimConfig&)> plc;
  int failOpensFrom;  // 0: every open reaches the simulated PLC
  std::string failReason;
  std::vector<MessageKind> kinds;
  // The reason expected on the last box; the boxes before it must carry none.
  std::string finalReason;
};

void Nothing(SimConfig&) {}

// clang-format off
const KindCase kCases[] = {
    {"Success_after_the_replug_prompt", "HU", "USB", PlcMode::Application, Nothing, 0, "",
     {MessageKind::Prompt, MessageKind::Success}, ""},
    {"Success_after_the_power_cycle_prompt", "MR5-R-V2", "COM7", PlcMode::Application, Nothing, 0,
     "", {MessageKind::Prompt, MessageKind::Success}, ""},
    {"Success_from_the_loader", "TN5", "COM7", PlcMode::Loader, Nothing, 0, "",
     {MessageKind::Success}, ""},
    {"Transfer_failure", "TN5", "COM7", PlcMode::Loader,
     [](SimConfig& c) { c.blockFaults.push_back({2, 6, false}); }, 0, "",
     {MessageKind::Failure}, ""},
    {"Port_not_present", "TN5", "COM9", PlcMode::Application, Nothing, 0, "",
     {MessageKind::OpenFailure}, "there is no serial port named COM9"},
    {"Usb_device_refused", "BT600", "USB", PlcMode::Application, Nothing, 1,
     "Permission denied: the user is not in the dialout group",
     {MessageKind::OpenFailure}, "Permission denied: the user is not in the dialout group"},
    {"Open_without_a_reason", "TN5", "COM7", PlcMode::Application, Nothing, 1, "",
     {MessageKind::OpenFailure}, "The system gave no reason."},
    {"Reopen_after_the_prompt_fails", "MR5-R-V2", "COM7", PlcMode::Application, Nothing, 2,
     "the device went away", {MessageKind::Prompt, MessageKind::Failure},
     "the device went away"},
};
// clang-format on

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class MessageKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(MessageKinds, EachBoxSaysWhatItIs) {
  const KindCase& c = GetParam();
  const std::vector<std::uint8_t> image = TestImage(70'000);
  UpdateSetup setup;
  setup.model = c.model;
  setup.port = c.port;
  setup.plc.startMode = c.start;
  // The row's own changes go in before the configuration is copied below, so the wrapped simulator
  // gets them too.
  c.plc(setup.plc);
  setup.image = std::span<const std::uint8_t>(image);
  // The port the simulated link offers, so the row that asks for COM9 fails to open. FailingReopen
  // builds its simulator from the configuration alone and does not take this setting.
  setup.links.comPort = "COM7";
  // Declared outside the `if` because get() hands over no ownership: the object has to live until
  // RunUpdate has returned.
  std::unique_ptr<FailingReopen> failing;
  if (c.failOpensFrom > 0) {
    SimConfig plc = setup.plc;
    // The wrapper's simulator is built here from a copy, so the model and the expected image have
    // to be filled in by hand.
    plc.model = c.model;
    plc.expectedImage = setup.image;
    failing = std::make_unique<FailingReopen>(plc, c.failOpensFrom, c.failReason);
    setup.provider = failing.get();
  }
  const UpdateRun run = RunUpdate(setup);

  std::vector<MessageKind> kinds;
  for (const Box& box : run.boxes) kinds.push_back(box.kind);
  EXPECT_EQ(kinds, c.kinds) << ::testing::PrintToString(run.events);
  ASSERT_FALSE(run.boxes.empty());
  EXPECT_EQ(run.boxes.back().reason, c.finalReason);
  // Leaves out the last box, and `i + 1` avoids the wrap-round that `size() - 1` would have on an
  // empty list. When a reopen fails, the prompt stays without a reason and the failure after it
  // carries one.
  for (std::size_t i = 0; i + 1 < run.boxes.size(); ++i) {
    EXPECT_TRUE(run.boxes[i].reason.empty()) << run.boxes[i].text;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MessageKinds, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvane::testing
