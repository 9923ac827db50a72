// BT600 end to end through the USB device search: a umockdev testbed presents the PLC's USB
// device, whose tty node is a pseudo-terminal served by the simulated PLC. The re-plug closes
// and reopens that node. Runs under umockdev-wrapper.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "build_config.h"
#include "engine/core/model_selection.h"
#include "engine/worker/identify_plc.h"
#include "engine/worker/model_checks.h"
#include "engine/worker/update_worker.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/support/scaled_clock.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

TEST(WorkerOverUsb, Bt600WithTheEmbeddedImageThroughTheReplug) {
  UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  const UsbSerialNode node = bed.AddUsbSerial(build::kUsbVendorId);

  sim::SimConfig config;
  config.model = "BT600";
  config.expectedImage = EmbeddedImage();
  std::string error;
  auto plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
  ASSERT_TRUE(plc) << error;

  SharedState state;
  SelectModel(state, "BT600");
  state.selectedComPort.Set("USB");
  std::vector<std::string> events;
  RecordingOperator window(state, events);
  ScaledClock scaled(kDivisor);
  RecordingClock clock(scaled, events);
  auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  BurnParams params{&window, &state, links.get(), &clock};
  StartBurn(&params);

  EXPECT_EQ(events,
            (std::vector<std::string>{
                "start:off", "box:Please REPLUG the USB Cable, and then press OK to continue",
                "wait:5", "timer:stop",
                "box:Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "start:on"}));
  ASSERT_TRUE(plc->WaitForUpdates(1, std::chrono::seconds(10)));
  const sim::SimReport report = plc->Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  const auto sent = EmbeddedImage().first(EmbeddedImage().size() - 4096);
  ASSERT_EQ(report.image.size(), sent.size());
  EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), sent.begin()));
  EXPECT_EQ(report.counters.hostOpens, 2);
  plc->Stop();
}

// The read-only look finds the PLC by the same USB search and leaves it in its firmware.
TEST(IdentifyOverUsb, Bt600ThroughTheUsbSearch) {
  UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  const UsbSerialNode node = bed.AddUsbSerial(build::kUsbVendorId);
  sim::SimConfig config;
  config.model = "BT600";
  std::string error;
  auto plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
  ASSERT_TRUE(plc) << error;

  SharedState state;
  SelectModel(state, "BT600");
  state.selectedComPort.Set("USB");
  auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  const Identification id = IdentifyPlc(state, *links);
  const sim::SimReport report = plc->Report();
  plc->Stop();

  EXPECT_EQ(id.found, PlcFound::Application);
  EXPECT_TRUE(id.mayWrite) << id.message;
  EXPECT_EQ(ReportedVersion(state.selectedPLCID, id.report), "loader V1.2");
  EXPECT_TRUE(report.Untouched());
  EXPECT_EQ(report.mode, sim::PlcMode::Application);
  EXPECT_EQ(report.counters.hostOpens, 1);
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
}

}  // namespace
}  // namespace norvane::testing
