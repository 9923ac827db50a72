// Whole updates through the worker against the simulated PLC in process: one model of each
// kind, from application mode (with its reconnect) and from loader mode, each image received
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "tests/worker/clean_end.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

struct SuccessCase {
  const char* name;
  std::string model;
  std::string port;
  std::size_t imageLength;  // 0: the embedded image
  // What the operator sees and the worker waits, in order, from application mode.
  std::vector<std::string> appModeEvents;
  std::vector<std::string> opensFromAppMode;
  std::string successText;
  std::string successCaption;
};

const std::string kUsbSuccess = "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";
const std::string kComSuccess = "Firmware update is SUCCESSFUL";
const std::string kReplug = "box:Please REPLUG the USB Cable, and then press OK to continue";
const std::string kPowerCycle = "box:Please POWER OFF=>ON the PLC, and then press OK to continue";

// clang-format off
const SuccessCase kCases[] = {
    {"BT600_usb_4k_sectors", "BT600", "USB", 0,
     {"start:off", kReplug, "wait:5", "timer:stop", "box:" + kUsbSuccess, "start:on"},
     {"USB", "USB"}, kUsbSuccess, "Information"},
    {"TN5_com_128_byte_blocks", "TN5", "COM7", 100'003,
     {"start:off", "wait:1", "timer:stop", "box:" + kComSuccess, "start:on"},
     {"COM7"}, kComSuccess, "INFORMATION"},
    {"MR5_R_V2_power_cycle", "MR5-R-V2", "COM3", 300'001,
     {"start:off", kPowerCycle, "wait:2", "timer:stop", "box:" + kComSuccess, "start:on"},
     {"COM3", "COM3"}, kComSuccess, "INFORMATION"},
    {"HU_16k_erase_256_byte_blocks", "HU", "USB", 200'000,
     {"start:off", kReplug, "wait:2", "timer:stop", "box:" + kUsbSuccess, "start:on"},
     {"USB", "USB"}, kUsbSuccess, "Information"},
    {"AIO_40KW5", "40KW5-AIO", "COM1", 12'000,
     {"start:off", "wait:1", "timer:stop", "box:" + kComSuccess, "start:on"},
     {"COM1"}, kComSuccess, "INFORMATION"},
};
// clang-format on

void PrintTo(const SuccessCase& c, std::ostream* os) { *os << c.name; }

class WorkerSuccess : public ::testing::TestWithParam<SuccessCase> {
 protected:
  UpdateRun Run(sim::PlcMode startMode) {
    const SuccessCase& c = GetParam();
    image_ = c.imageLength == 0 ? std::vector<std::uint8_t>() : TestImage(c.imageLength);
    UpdateSetup setup;
    setup.model = c.model;
    setup.port = c.port;
    setup.plc.startMode = startMode;
    if (c.imageLength != 0) setup.image = std::span<const std::uint8_t>(image_);
    return RunUpdate(setup);
  }

  std::span<const std::uint8_t> Sent() const {
    return image_.empty() ? EmbeddedImage() : std::span<const std::uint8_t>(image_);
  }

  void ExpectImageArrived(const UpdateRun& run) {
    EXPECT_TRUE(run.report.violations.empty()) << ::testing::PrintToString(run.report.violations);
    ASSERT_TRUE(run.report.updateComplete);
    // The 4 KiB-sector loaders never take the image's last 4096 bytes.
    const bool keepsTail = IsInGroup(GetParam().model, ModelGroup::Sector4kModels);
    const std::size_t sent = keepsTail ? Sent().size() - 4096 : Sent().size();
    ASSERT_EQ(run.report.image.size(), sent);
    EXPECT_TRUE(std::equal(run.report.image.begin(), run.report.image.end(), Sent().begin()));
  }

  std::vector<std::uint8_t> image_;
};

TEST_P(WorkerSuccess, FromApplicationModeThroughTheReconnect) {
  const SuccessCase& c = GetParam();
  const UpdateRun run = Run(sim::PlcMode::Application);
  ExpectImageArrived(run);
  EXPECT_EQ(run.events, c.appModeEvents);
  EXPECT_EQ(run.opens, c.opensFromAppMode);
  ASSERT_FALSE(run.boxes.empty());
  const Box& last = run.boxes.back();
  EXPECT_EQ(last.caption, c.successCaption);
  EXPECT_EQ(last.icon, MessageIcon::Information);
  for (const Box& box : run.boxes) {
    if (box.text == last.text) continue;
    // A prompt: the timer keeps running and the link is closed while the PLC is reconnected.
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_TRUE(box.timerRunning);
    EXPECT_FALSE(box.linkOpen);
  }
  // While the final box is open the link and image are still held; the clean-up follows it.
  EXPECT_TRUE(last.linkOpen);
  EXPECT_TRUE(last.imageLoaded);
  ExpectCleanEnd(run);
}

TEST_P(WorkerSuccess, FromLoaderModeWithoutApplicationChecks) {
  const SuccessCase& c = GetParam();
  const UpdateRun run = Run(sim::PlcMode::Loader);
  ExpectImageArrived(run);
  EXPECT_EQ(run.events, (std::vector<std::string>{"start:off", "timer:stop", "box:" + c.successText,
                                                  "start:on"}));
  EXPECT_EQ(run.opens.size(), 1u);
  EXPECT_EQ(run.report.counters.Of(sim::Request::AppId), 0);
  EXPECT_EQ(run.boxes.back().caption, c.successCaption);
  ExpectCleanEnd(run);
}

INSTANTIATE_TEST_SUITE_P(Models, WorkerSuccess, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Every row of the catalogue, a new one too, against the simulated PLC playing it: an image it
// accepts arrives byte for byte from application mode, through its own checks and reconnect.
TEST(EveryCatalogueModel, UpdatesFromApplicationModeAgainstItsSimulatedPlc) {
  for (int row = 0; row < kModelCount; ++row) {
    const std::string model = plcList[row];
    SCOPED_TRACE(model);
    const bool usb = IsInGroup(model, ModelGroup::UsbModels);
    // Within every size limit (4 KiB the smallest), and more than the 4 KiB tail a sector
    // loader keeps.
    const std::vector<std::uint8_t> image =
        TestImage(ModelRowFacts(row).size == SizeClass::Max4k ? 4'096 : 12'345);
    UpdateSetup setup;
    setup.model = model;
    setup.port = usb ? "USB" : "COM4";
    setup.image = std::span<const std::uint8_t>(image);
    const UpdateRun run = RunUpdate(setup);
    EXPECT_TRUE(run.report.violations.empty()) << ::testing::PrintToString(run.report.violations);
    ASSERT_TRUE(run.report.updateComplete);
    const std::size_t sent = IsInGroup(model, ModelGroup::Sector4kModels) ? image.size() - 4096
                                                                          : image.size();
    ASSERT_EQ(run.report.image.size(), sent);
    EXPECT_TRUE(std::equal(run.report.image.begin(), run.report.image.end(), image.begin()));
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_EQ(run.boxes.back().text, usb ? kUsbSuccess : kComSuccess);
    ExpectCleanEnd(run);
  }
}

}  // namespace
}  // namespace norvane::testing

namespace norvane::testing {
namespace {

// A PLC still in its firmware after the reconnect goes through the whole application-mode pass
// again: here the first hand-over to the loader is refused, the second one taken.
TEST(WorkerLoop, ApplicationModeAgainAfterTheReconnectRepeatsThePass) {
  const std::vector<std::uint8_t> image = TestImage(40'000);
  UpdateSetup setup;
  setup.model = "TN5";
  setup.image = std::span<const std::uint8_t>(image);
  setup.plc.faults.push_back(sim::Fault::Exception(sim::Request::EraseFollowUp, 2, 1));
  const UpdateRun run = RunUpdate(setup);
  EXPECT_EQ(run.events,
            (std::vector<std::string>{"start:off", "wait:1", "wait:1", "timer:stop",
                                      "box:Firmware update is SUCCESSFUL", "start:on"}));
  EXPECT_EQ(run.report.counters.Of(sim::Request::AppId), 2);
  EXPECT_EQ(run.report.counters.Of(sim::Request::AppErase), 2);
  EXPECT_TRUE(run.report.updateComplete);
}

}  // namespace
}  // namespace norvane::testing
