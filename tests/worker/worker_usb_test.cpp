// BT600 end to end through the USB device search: a umockdev testbed presents the PLC's USB
// device, whose tty node is a pseudo-terminal served by the simulated PLC. The re-plug closes
// and reopens that node. Runs under umockdev-wrapper.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "build_config.h"
#include "core/model_selection.h"
#include "core/selected_model.h"
#include "engine/identify_plc.h"
#include "engine/model_checks.h"
#include "engine/update_worker.h"
#include "link/posix/scaled_link_provider.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "tests/support/scaled_clock.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

constexpr unsigned kDivisor = 10;

// A simulated BT600 behind a USB device of the build's vendor id on the testbed, and the state
// that selects that model and the USB device search.
class Bt600OnUsb : public ::testing::Test {
 protected:
  void Plug(sim::SimConfig config) {
    ASSERT_TRUE(bed_.MockActive()) << "run under umockdev-wrapper";
    const UsbSerialNode node = bed_.AddUsbSerial(build::kUsbVendorId);
    config.model = "BT600";
    std::string error;
    plc = sim::PtyServer::Adopt(node.masterFd, config, {}, error);
    ASSERT_TRUE(plc) << error;
    SelectModel(state, "BT600");
    state.selectedComPort.Set("USB");
  }

 private:
  UmockdevUsbTestbed bed_;  // outlives the PLC it serves

 protected:
  std::unique_ptr<sim::PtyServer> plc;
  SharedState state;
};

class WorkerOverUsb : public Bt600OnUsb {};
class IdentifyOverUsb : public Bt600OnUsb {};

TEST_F(WorkerOverUsb, Bt600WithTheEmbeddedImageThroughTheReplug) {
  sim::SimConfig config;
  config.expectedImage = EmbeddedImage();
  ASSERT_NO_FATAL_FAILURE(Plug(config));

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
TEST_F(IdentifyOverUsb, Bt600ThroughTheUsbSearch) {
  ASSERT_NO_FATAL_FAILURE(Plug(sim::SimConfig{}));

  auto links = MakeScaledLinkProvider(kDivisor, build::kUsbVendorId);
  const Identification id = IdentifyPlc(state, *links);
  const sim::SimReport report = plc->Report();
  plc->Stop();

  EXPECT_EQ(id.found, PlcFound::Application);
  EXPECT_TRUE(id.mayWrite) << id.message;
  EXPECT_EQ(ReportedVersion(SelectedFacts(state), id.report), "loader V1.2");
  EXPECT_TRUE(report.Untouched());
  EXPECT_EQ(report.mode, sim::PlcMode::Application);
  EXPECT_EQ(report.counters.hostOpens, 1);
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
}

}  // namespace
}  // namespace norvane::testing
