// The pty server on a master it did not make: the node of a mocked USB device (umockdev), found
// by the USB search, re-plugged between the two modes of a whole update.
#include <gtest/gtest.h>

#include "build_config.h"
#include "core/firmware_image.h"
#include "link/posix/usb_search.h"
#include "protocol/app_mode.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"
#include "sim_test_support.h"

namespace norvane::sim {
namespace {

using namespace std::chrono_literals;

// Both opens get this same divisor, so the link before the re-plug and the one after it are set up
// alike.
constexpr unsigned kDivisor = 20;

// Each step has to succeed before the next is tried, so the ASSERTs end the test at the first
// wrong mode or non-zero result.
TEST(PtyServerOnUmockdev, WholeUpdateWithReplugOverTheUsbSearch) {
  norvane::testing::UmockdevUsbTestbed bed;
  ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
  const auto node = bed.AddUsbSerial(build::kUsbVendorId);
  ASSERT_GE(node.masterFd, 0);

  // Three full blocks and a last one of 17 bytes, so a short final block is covered too.
  const auto image = testing::TestImage(4096 + 3 * 256 + 17);  // 4 blocks, 4096 bytes kept
  SimConfig config;
  config.model = "BT600";
  // This span and the one SelectForTest stores only refer to `image`, which is declared before the
  // server and the state and so outlives both.
  config.expectedImage = std::span<const std::uint8_t>(image);
  std::string error;
  auto server = PtyServer::Adopt(node.masterFd, config, {}, error);
  ASSERT_TRUE(server) << error;

  SharedState state;
  testing::SelectForTest(state, "BT600", image);
  ASSERT_TRUE(LoadFile(state));
  auto open = [&] {
    state.hSerial.reset();
    auto opened = OpenMyDevPipe("", build::kUsbVendorId, kDivisor);
    ASSERT_TRUE(opened.link) << opened.reason;
    state.hSerial = std::move(opened.link);
  };
  open();
  DummyComm(state, *state.hSerial);
  ASSERT_EQ(ConfirmComm(state, *state.hSerial), ApplicationMode);
  ASSERT_EQ(CheckID_A(state, *state.hSerial), 0);
  ASSERT_EQ(SendErase_A(state, *state.hSerial), 0);
  // The mocked node stays in place; only the host's link is closed and opened again. ConfirmComm
  // must now give BootloaderMode where it gave ApplicationMode before.
  open();  // the re-plug
  DummyComm(state, *state.hSerial);
  ASSERT_EQ(ConfirmComm(state, *state.hSerial), BootloaderMode);
  ASSERT_EQ(CheckID_B(state, *state.hSerial), 0);
  ASSERT_EQ(SendErase_B(state, *state.hSerial), 0);
  ASSERT_EQ(SendUpdate(state, *state.hSerial), 0);
  ASSERT_EQ(SendFW(state, *state.hSerial), 0);
  state.hSerial.reset();

  ASSERT_TRUE(server->WaitForUpdates(1, 2s));
  server->Stop();
  const SimReport report = server->Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  EXPECT_GE(report.counters.hostOpens, 2);
  // 4881 bytes less 4096 leaves 785, and these must equal the front of `image`: the bytes kept
  // back are its last 4096.
  ASSERT_EQ(report.image.size(), image.size() - 4096);
  EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), image.begin()));
}

}  // namespace
}  // namespace norvane::sim
