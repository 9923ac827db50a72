// The in-process links: their read semantics under virtual time, the provider's view of opens
// and hang-ups, and whole updates by the protocol operations in virtual time.
#include "sim/sim_link.h"

#include <gtest/gtest.h>

#include "core/firmware_image.h"
#include "core/model_catalogue.h"
#include "protocol/app_mode.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "sim_test_support.h"

namespace norvane::sim {
namespace {

using namespace std::chrono_literals;
using testing::SelectForTest;
using testing::TestImage;

// The checksum field is the Modbus ASCII LRC: 0x64 + 0x01 + 0x59 + 0x01 = 0xBF, and 0x100 - 0xBF =
// 0x41. A char list rather than a string literal leaves out the terminating zero, so sizeof is
// exactly the 15 bytes on the wire.
const std::uint8_t kHandshake[] = {':', '0', '0', '6', '4', '0',  '1', '5',
                                   '9', '0', '1', '4', '1', '\r', '\n'};

// EXPECT instead of ASSERT, because ASSERT can't be used in a function that returns a value. After
// a refused open the caller gets a null link.
std::unique_ptr<Link> OpenUsb(SimLinkProvider& plc) {
  auto opened = plc.OpenUsbDevice();
  EXPECT_TRUE(opened.link) << opened.reason;
  return std::move(opened.link);
}

TEST(SimLinkRead, SilentReadWaitsItsWholeTimeOutInVirtualTime) {
  SimConfig config;
  config.silent = true;
  SimLinkProvider plc(config);
  auto link = OpenUsb(plc);
  std::uint8_t buf[19];
  link->SetTimeouts(TimeoutProfile::WakeUp);
  EXPECT_EQ(link->Read(buf), 0u);
  EXPECT_EQ(plc.Now(), 200ms);
  // The virtual clock runs on between reads, so the second expectation is a sum: 200 ms of WakeUp
  // plus 3000 ms of Standard.
  link->SetTimeouts(TimeoutProfile::Standard);
  EXPECT_EQ(link->Read(buf), 0u);
  EXPECT_EQ(plc.Now(), 3200ms);
}

TEST(SimLinkRead, ReplyArrivesWhenItsDelayHasPassedAndWaitingBytesComeAtOnce) {
  SimConfig config;
  // The last two arguments are the first occurrence hit and how many are hit. All the handshakes
  // of this test have to be late, not just the first.
  config.faults = {Fault::Late(Request::Handshake, 1500ms, 1, sim::kEveryOccurrence)};
  SimLinkProvider plc(config);
  auto link = OpenUsb(plc);
  ASSERT_EQ(link->Write(kHandshake), sizeof kHandshake);
  std::uint8_t buf[30];
  // Asked for more than the reply: waits the whole time-out, gets the 19 characters.
  EXPECT_EQ(link->Read(std::span(buf, 30)), 19u);
  // The reply was complete at 1500 ms, but 19 is less than the 30 asked for, so the read runs to
  // the end of the 3000 ms time-out.
  EXPECT_EQ(plc.Now(), 3000ms);

  ASSERT_EQ(link->Write(kHandshake), sizeof kHandshake);
  // The write was made at 3000 ms and the reply is due 1500 ms later. The count is met at that
  // moment, so no time-out is added.
  EXPECT_EQ(link->Read(std::span(buf, 19)), 19u);
  EXPECT_EQ(plc.Now(), 4500ms) << "a read that gets its count returns when the last byte came";

  // Two replies queued: the first read takes what is waiting, at once.
  ASSERT_EQ(link->Write(kHandshake), sizeof kHandshake);
  // This reply is due at 4500 + 1500 = 6000 ms. The sleep moves the clock to 6500 ms, so the bytes
  // are already waiting and the read leaves the clock alone.
  plc.clock().SleepSeconds(2);
  EXPECT_EQ(link->Read(std::span(buf, 4)), 4u);
  EXPECT_EQ(plc.Now(), 6500ms);
}

TEST(SimLinkRead, SplitReplyComesByteByByte) {
  SimConfig config;
  // Byte k of the reply, counted from 0, is due at k * 10 ms, so the last of the 19 comes at 180
  // ms.
  config.faults = {Fault::Split(Request::Handshake, 10ms)};
  SimLinkProvider plc(config);
  auto link = OpenUsb(plc);
  ASSERT_EQ(link->Write(kHandshake), sizeof kHandshake);
  std::uint8_t buf[19];
  EXPECT_EQ(link->Read(buf), 1u) << "the first byte is waiting: it comes at once";
  EXPECT_EQ(plc.Now(), 0ms);
  // Nothing is waiting when this read starts, so it collects bytes until it has all 18, unlike the
  // read before it, which returned early with the one byte it found.
  EXPECT_EQ(link->Read(std::span(buf, 18)), 18u);
  EXPECT_EQ(plc.Now(), 180ms);
}

TEST(SimLinkRead, PacedLineTakesItsWireTimeInVirtualTime) {
  SimConfig config;
  config.model = "TN5";
  config.pace = true;
  SimLinkProvider plc(config);
  auto opened = plc.OpenComPort("ttyS0");
  ASSERT_TRUE(opened.link);
  Link& link = *opened.link;
  // The application line is 9600 baud 7E1. A start bit, 7 data bits, parity and a stop bit also
  // make 10 bits a byte, so the exchange is 340 bits, or 35,416.7 microseconds, rounded up in the
  // expectation.
  link.ConfigureLine(LineProfile::Application);
  ASSERT_EQ(link.Write(kHandshake), sizeof kHandshake);
  std::uint8_t buf[19];
  EXPECT_EQ(link.Read(buf), 19u);
  // 15 + 19 bytes of 10 bits at 9600 baud.
  EXPECT_EQ(plc.Now(), std::chrono::microseconds(35417));
}

TEST(SimLinkProvider, RefusesTheWrongKindOfPortAndAnOpenWhileOpen) {
  SimLinkProvider usbPlc(SimConfig{});  // BT600, a USB model
  EXPECT_FALSE(usbPlc.OpenComPort("ttyS0").link);
  // The link has to stay in a variable: the next open is refused only while this one is still
  // held.
  auto link = OpenUsb(usbPlc);
  EXPECT_FALSE(usbPlc.OpenUsbDevice().link);
  const auto report = usbPlc.Report();
  ASSERT_EQ(report.violations.size(), 2u);
  EXPECT_NE(report.violations[0].find("COM port ttyS0"), std::string::npos);
  EXPECT_NE(report.violations[1].find("still open"), std::string::npos);

  SimConfig tn5;
  tn5.model = "TN5";
  SimLinkProvider comPlc(tn5, {.comPort = "ttyUSB3"});
  EXPECT_FALSE(comPlc.OpenComPort("ttyUSB0").link);
  EXPECT_TRUE(comPlc.OpenComPort("ttyUSB3").link);
  // Opens() lists attempts, not successes: the refused ttyUSB0 is in it too, in call order.
  EXPECT_EQ(comPlc.Opens(), (std::vector<std::string>{"ttyUSB0", "ttyUSB3"}));
}

TEST(SimLinkProvider, HangUpKillsTheLinkAndTheDeviceStaysGoneUnlessItComesBack) {
  for (const bool comesBack : {false, true}) {
    SimConfig config;
    // The rule covers the first handshake only, so the second one, sent after the device came
    // back, gets its normal reply.
    config.faults = {Fault::HangUp(Request::Handshake, 1, comesBack)};
    SimLinkProvider plc(config);
    auto link = OpenUsb(plc);
    ASSERT_EQ(link->Write(kHandshake), sizeof kHandshake);
    std::uint8_t buf[19];
    EXPECT_EQ(link->Read(buf), 0u);
    EXPECT_EQ(link->Write(kHandshake), 0u) << "a dead link takes no bytes";
    // The dead link still counts as open until it is destroyed. Without the reset the provider
    // would refuse the next open for that reason, whatever comesBack says.
    link.reset();
    auto again = plc.OpenUsbDevice();
    EXPECT_EQ(again.link != nullptr, comesBack) << again.reason;
    if (comesBack) {
      ASSERT_EQ(again.link->Write(kHandshake), sizeof kHandshake);
      EXPECT_EQ(again.link->Read(buf), 19u);
    }
  }
}

// A whole update by the protocol operations, in the order the worker runs them.
struct UpdateCase {
  const char* model;
  std::size_t imageLength;
  std::size_t sentLength;  // image bytes the loader receives
  // The sent length divided by the model's block size, rounded up: 4,097 bytes in blocks of 128
  // make 33, and 2,072,576 bytes in blocks of 256 make 8096.
  int blocks;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the model name for a
// parameter instead of its raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.model; }

class SimulatedUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(SimulatedUpdate, ReachesTheLoaderAndReceivesTheImageByteForByte) {
  const UpdateCase& c = GetParam();
  const auto image = TestImage(c.imageLength);
  SimConfig config;
  config.model = c.model;
  // The span only borrows the bytes, so image is declared before plc and outlives it.
  config.expectedImage = std::span<const std::uint8_t>(image);
  SimLinkProvider plc(config);

  SharedState state;
  SelectForTest(state, c.model, image);
  ASSERT_TRUE(LoadFile(state));
  const bool usb = IsInGroup(c.model, ModelGroup::UsbModels);
  // ASSERT_TRUE returns from the lambda only, not from the test body. The old link must be
  // released before a call, as the provider allows one open link at a time.
  auto open = [&] {
    auto r = usb ? plc.OpenUsbDevice() : plc.OpenComPort("ttyS0");
    ASSERT_TRUE(r.link) << r.reason;
    state.hSerial = std::move(r.link);
  };
  open();
  DummyComm(state, *state.hSerial);
  ASSERT_EQ(ConfirmComm(state, *state.hSerial), ApplicationMode);
  ASSERT_EQ(CheckID_A(state, *state.hSerial), 0);
  ASSERT_EQ(SendErase_A(state, *state.hSerial), 0);
  // These models enter the loader only when the link is closed and opened again. The others change
  // over by themselves on the open line and need just the pause.
  if (usb || IsInGroup(c.model, ModelGroup::PowerCycleModels)) {
    state.hSerial.reset();
    plc.clock().SleepSeconds(2);
    open();
  } else {
    plc.clock().SleepSeconds(1);
  }
  DummyComm(state, *state.hSerial);
  ASSERT_EQ(ConfirmComm(state, *state.hSerial), BootloaderMode);
  ASSERT_EQ(CheckID_B(state, *state.hSerial), 0);
  ASSERT_EQ(read_fu_version_B(state), 0);
  // The erase must be closed before "UPDATE" is sent: the simulated loader answers 0x15 to an
  // "UPDATE" that comes earlier.
  ASSERT_EQ(SendErase_B(state, *state.hSerial), 0);
  ASSERT_EQ(SendUpdate(state, *state.hSerial), 0);
  ASSERT_EQ(SendFW(state, *state.hSerial), 0);

  const SimReport report = plc.Report();
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  EXPECT_TRUE(report.updateComplete);
  EXPECT_EQ(report.counters.blocksAccepted, c.blocks);
  // ASSERT, because the three-iterator std::equal below takes its length from report.image and
  // would read past the end of image if the report were longer. For the BT600 it leaves the last
  // 4,096 bytes of image uncompared, since they are not sent.
  ASSERT_EQ(report.image.size(), c.sentLength);
  EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), image.begin()));
  EXPECT_EQ(state.totalErrCounter.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, SimulatedUpdate,
                         ::testing::Values(UpdateCase{"BT600", 2'076'672, 2'072'576, 8096},
                                           UpdateCase{"TN5", 4'097, 4'097, 33},
                                           UpdateCase{"MR5-R-V2", 300'000, 300'000, 2344},
                                           UpdateCase{"40KW5-AIO", 12'288, 12'288, 48},
                                           UpdateCase{"HU46", 40'000, 40'000, 313}),
                         [](const ::testing::TestParamInfo<UpdateCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so "MR5-R-V2" becomes "MR5RV2".
                           std::string name = param.param.model;
                           std::erase(name, '-');
                           return name;
                         });

// "UPDATE" whose acknowledgement does not reach the host in time: the host sends it again at
// the application line, which the loader, now in update mode at 115200 8N1, does not
// understand; only an ACK that comes within the late-reply wait saves the run. A USB loader
// hears the repeat, but it is no frame.
TEST(SimLinkLoader, UpdateSentAgainAfterItsAckReachesNoLoaderInUpdateMode) {
  struct Case {
    const char* model;
    FaultRule fault;
    ResultCode expected;
    const char* violation;  // empty: none
  };
  const Case cases[] = {
      {"TN5", Fault::Drop(Request::Update), 16,
       "6 bytes at 9600 baud 7E1 after 'UPDATE' was acknowledged, when the loader listens at "
       "115200 baud 8N1 only (not understood): 'UPDATE'"},
      {"BT600", Fault::Drop(Request::Update), 16,
       "6 bytes that belong to no request, in the loader: 'UPDATE'"},
      {"TN5", Fault::Late(Request::Update, 4500ms), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.expected == 0 ? ", late ACK" : ", lost ACK"));
    const auto image = TestImage(8192);
    SimConfig config;
    config.model = c.model;
    // Starting in the loader skips the application-mode erase and the reopening, so the fault
    // meets "UPDATE" after nothing but the ID check and the erase.
    config.startMode = PlcMode::Loader;
    config.expectedImage = std::span<const std::uint8_t>(image);
    config.faults = {c.fault};
    SimLinkProvider plc(config);
    SharedState state;
    SelectForTest(state, c.model, image);
    ASSERT_TRUE(LoadFile(state));
    const bool usb = IsInGroup(c.model, ModelGroup::UsbModels);
    auto opened = usb ? plc.OpenUsbDevice() : plc.OpenComPort("ttyS0");
    ASSERT_TRUE(opened.link) << opened.reason;
    Link& link = *opened.link;
    if (!usb) link.ConfigureLine(LineProfile::Application);  // as the handshake leaves it
    ASSERT_EQ(CheckID_B(state, link), 0);
    ASSERT_EQ(SendErase_B(state, link), 0);
    EXPECT_EQ(SendUpdate(state, link), c.expected);
    // A snapshot taken before the image is sent, which is why updateComplete is read from a fresh
    // Report() below.
    const SimReport report = plc.Report();
    if (*c.violation == '\0') {
      EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
      // A repeat would have left a violation, so one counted request and an empty list together
      // show that the host waited for the late ACK and did not send again.
      EXPECT_EQ(report.counters.Of(Request::Update), 1);
      EXPECT_EQ(SendFW(state, link), 0);
      EXPECT_TRUE(plc.Report().updateComplete);
    } else {
      ASSERT_FALSE(report.violations.empty());
      // Only the first entry is compared, as further repeats by the host can add entries of their
      // own.
      EXPECT_NE(report.violations[0].find(c.violation), std::string::npos) << report.violations[0];
      EXPECT_EQ(report.counters.Of(Request::Update), 1) << "the repeats reached no loader";
    }
  }
}

}  // namespace
}  // namespace norvane::sim
