// The protocol operations against the simulated PLC over a real pseudo-terminal, through the
// Linux serial link with its time-outs divided so that silent cases stay short.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/firmware_image.h"
#include "link/posix/serial_link.h"
#include "protocol/app_mode.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "sim/pty_server.h"
#include "sim_test_support.h"

namespace norvane::sim {
namespace {

using namespace std::chrono_literals;
using testing::SelectForTest;
using testing::TestImage;

constexpr unsigned kDivisor = 20;  // 3000 ms become 150 ms, 200 ms become 10 ms

class PtyProtocol : public ::testing::Test {
 protected:
  void Start(SimConfig config, const char* model, const std::vector<std::uint8_t>& image = {}) {
    config.model = model;
    SelectForTest(state, model, image);
    if (image.empty()) state.suppliedImage.reset();
    std::string error;
    server = PtyServer::Open(std::move(config), {}, error);
    ASSERT_TRUE(server) << error;
    Reopen();
  }
  void Reopen(unsigned divisor = kDivisor) {
    state.hSerial.reset();
    auto opened = OpenSerialPort(server->SlavePath(), divisor);
    ASSERT_TRUE(opened.link) << opened.reason;
    state.hSerial = std::move(opened.link);
  }
  Link& link() { return *state.hSerial; }
  // Closes the host's end, stops the server and returns what the PLC saw.
  SimReport Finish() {
    state.hSerial.reset();
    server->WaitUntil([](const SimPlc& p) { return p.counters().hostCloses > 0 || p.dead(); }, 2s);
    server->Stop();
    return server->Report();
  }

  SharedState state;
  std::unique_ptr<PtyServer> server;
};

std::string Violations(const SimReport& r) { return ::testing::PrintToString(r.violations); }

struct HandshakeCase {
  const char* model;
  PlcMode mode;
  ResultCode expected;
};

TEST_F(PtyProtocol, HandshakeAnswersTheModeThePlcRunsIn) {
  const HandshakeCase cases[] = {
      {"TN5", PlcMode::Application, ApplicationMode},
      {"TN5", PlcMode::Loader, BootloaderMode},
      {"40KW5-AIO", PlcMode::Application, ApplicationMode},
      {"BT600", PlcMode::Loader, BootloaderMode},
  };
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(c.model);
    SimConfig config;
    config.startMode = c.mode;
    Start(config, c.model);
    DummyComm(state, link());
    EXPECT_EQ(ConfirmComm(state, link()), c.expected);
    const SimReport report = Finish();
    EXPECT_TRUE(report.violations.empty()) << Violations(report);
    EXPECT_EQ(report.counters.Of(Request::WakeUp), 5);
    EXPECT_EQ(report.counters.Of(Request::Handshake), 1);
  }
}

TEST_F(PtyProtocol, RequestAtTheWrongBaudRateIsReported) {
  Start({}, "TN5");
  link().ConfigureLine(LineProfile::Transfer);  // the handshake's own profile is not applied
  const std::string handshake = ":006401590141\r\n";
  link().Write(std::span(reinterpret_cast<const std::uint8_t*>(handshake.data()),
                         handshake.size()));
  std::uint8_t reply[19];
  EXPECT_EQ(link().Read(reply), 19u);
  const SimReport report = Finish();
  ASSERT_EQ(report.violations.size(), 1u) << Violations(report);
  EXPECT_EQ(
      report.violations[0],
      "request 'handshake' arrived at 115200 baud, 1 stop bit; expected 9600 baud, 1 stop bit");
}

TEST_F(PtyProtocol, SilentPlcGetsSixHandshakes) {
  SimConfig config;
  config.silent = true;
  Start(config, "TN5");
  EXPECT_EQ(ConfirmComm(state, link()), 24);
  EXPECT_EQ(state.totalErrCounter.load(), 6);
  EXPECT_EQ(Finish().counters.Of(Request::Handshake), 6);
}

TEST_F(PtyProtocol, ApplicationModeIdRegistersAndVersion) {
  SimConfig config;
  config.d1001 = 0x0041;
  config.d1148 = 0x1234;
  config.versionByte1 = 0x01;
  config.versionByte2 = 0x00;  // loader V1.0
  Start(config, "MR5-R-V2");
  DummyComm(state, link());
  ASSERT_EQ(ConfirmComm(state, link()), ApplicationMode);
  EXPECT_EQ(CheckID_A(state, link()), 0);
  EXPECT_EQ(READ_D1386(state, link()), 16696) << "the MR5-R family";
  EXPECT_EQ(READ_D1001(state, link()), 0x0041);
  EXPECT_EQ(READ_D1148(state, link()), 0x1234);
  EXPECT_EQ(read_fu_version_A(state), 0x10);
  EXPECT_EQ(state.totalErrCounter.load(), 0);
  const SimReport report = Finish();
  EXPECT_TRUE(report.violations.empty()) << Violations(report);
}

TEST_F(PtyProtocol, WrongIdIsRefusedInBothModes) {
  SimConfig config;
  config.appId = 0x000F;
  Start(config, "TN5");
  EXPECT_EQ(CheckID_A(state, link()), 24);
  EXPECT_EQ(Finish().counters.Of(Request::AppId), 6);

  config.startMode = PlcMode::Loader;
  config.loaderId = 0xA001;  // QIT-MR5's full code; its loader reports 0x2001
  Start(config, "QIT-MR5-V2");
  EXPECT_EQ(CheckID_B(state, link()), 16);
  EXPECT_EQ(Finish().counters.Of(Request::LoaderId), 6);
}

// The erase request takes each kind of model into its loader its own way.
TEST_F(PtyProtocol, EraseRequestLeadsIntoTheLoader) {
  struct Case {
    const char* model;
    bool reopen;          // the host closes and reopens: re-plug or power cycle
    bool dropEraseReply;  // a power-cycle model that answers nothing
  };
  for (const Case c :
       {Case{"TN5", false, false}, Case{"BT600", true, false}, Case{"MR5-R-V2", true, true}}) {
    SCOPED_TRACE(c.model);
    SimConfig config;
    if (c.dropEraseReply) config.faults = {FaultRule{.request = Request::AppErase}};
    Start(config, c.model);
    DummyComm(state, link());
    ASSERT_EQ(ConfirmComm(state, link()), ApplicationMode);
    ASSERT_EQ(SendErase_A(state, link()), 0);
    if (c.reopen) Reopen();
    DummyComm(state, link());
    EXPECT_EQ(ConfirmComm(state, link()), BootloaderMode);
    const SimReport report = Finish();
    EXPECT_TRUE(report.violations.empty()) << Violations(report);
    EXPECT_EQ(report.counters.Of(Request::EraseFollowUp), c.dropEraseReply ? 0 : 1);
  }
}

TEST_F(PtyProtocol, LoaderIdVersionEraseAndUpdate) {
  SimConfig config;
  config.startMode = PlcMode::Loader;
  config.versionByte1 = 0xF1;
  config.versionByte2 = 0x2F;
  Start(config, "BT600");
  ASSERT_TRUE(LoadFile(state));  // the embedded image: its length decides the ERASE steps
  EXPECT_EQ(CheckID_B(state, link()), 0);
  EXPECT_EQ(read_fu_version_B(state), 0);
  EXPECT_EQ(state.BT_fu_version, 0x12);
  EXPECT_EQ(SendErase_B(state, link()), 0);
  EXPECT_EQ(state.progress.load(), 100);
  EXPECT_EQ(SendUpdate(state, link()), 0);
  const SimReport report = Finish();
  EXPECT_TRUE(report.violations.empty()) << Violations(report);
  EXPECT_EQ(report.counters.eraseSteps, 506);
  EXPECT_EQ(report.counters.Of(Request::EraseClose), 1);
}

// The whole loader side of an update; the received image is compared byte for byte.
TEST_F(PtyProtocol, FullTransferArrivesByteForByte) {
  struct Case {
    const char* model;
    std::size_t length;  // 0: the embedded image of the build
    std::size_t sent;
    int blocks;
  };
  for (const Case c : {Case{"BT600", 0, 2'072'576, 8096}, Case{"TN5", 40'001, 40'001, 313}}) {
    SCOPED_TRACE(c.model);
    const auto supplied = c.length == 0 ? std::vector<std::uint8_t>{} : TestImage(c.length);
    SimConfig config;
    config.startMode = PlcMode::Loader;
    Start(config, c.model, supplied);
    ASSERT_TRUE(LoadFile(state));
    const std::span<const std::uint8_t> image(state.fin, state.fileLength.load());
    config.expectedImage = image;
    config.model = c.model;
    server->Stop();
    std::string error;
    server = PtyServer::Open(config, {}, error);  // again, now knowing the image
    ASSERT_TRUE(server) << error;
    // Real time-outs: nothing is silent here, and thousands of blocks must not see a retry
    // because a loaded machine once took longer than a scaled time-out.
    Reopen(1);

    link().ConfigureLine(LineProfile::Application);  // what the wake-up would set
    ASSERT_EQ(ConfirmComm(state, link()), BootloaderMode);
    ASSERT_EQ(CheckID_B(state, link()), 0);
    ASSERT_EQ(SendErase_B(state, link()), 0);
    ASSERT_EQ(SendUpdate(state, link()), 0);
    ASSERT_EQ(SendFW(state, link()), 0);
    EXPECT_EQ(state.totalErrCounter.load(), 0);
    const SimReport report = Finish();
    EXPECT_TRUE(report.violations.empty()) << Violations(report);
    EXPECT_TRUE(report.updateComplete);
    EXPECT_EQ(report.counters.framesReceived, c.blocks);
    ASSERT_EQ(report.image.size(), c.sent);
    EXPECT_TRUE(std::equal(report.image.begin(), report.image.end(), image.begin()));
    CloseFile(state);
  }
}

// Over a real pseudo-terminal the server sees each write at the line settings the host had
// put on it: the "UPDATE" sent again at 9600 baud after a lost ACK reaches no loader in update
// mode, and the update fails as it would on a PLC. An ACK within the late-reply wait counts.
TEST_F(PtyProtocol, UpdateSentAgainAtTheApplicationLineIsNotUnderstood) {
  struct Case {
    const char* what;
    FaultRule fault;
    ResultCode expected;
  };
  const Case cases[] = {
      {"lost ACK", {.request = Request::Update, .kind = FaultKind::Drop}, 16},
      // 4500 ms unscaled: after the time-out, within the late-reply wait.
      {"late ACK", {.request = Request::Update, .kind = FaultKind::Late, .delay = 225ms}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimConfig config;
    config.startMode = PlcMode::Loader;
    config.faults = {c.fault};
    const auto image = TestImage(4097);
    config.imageLength = 4097;
    Start(config, "TN5", image);
    ASSERT_TRUE(LoadFile(state));
    link().ConfigureLine(LineProfile::Application);  // what the wake-up would set
    ASSERT_EQ(CheckID_B(state, link()), 0);
    ASSERT_EQ(SendErase_B(state, link()), 0);
    EXPECT_EQ(SendUpdate(state, link()), c.expected);
    const SimReport report = Finish();
    EXPECT_EQ(report.counters.Of(Request::Update), 1);
    if (c.expected == 0) {
      EXPECT_TRUE(report.violations.empty()) << Violations(report);
    } else {
      EXPECT_EQ(report.violations,
                std::vector<std::string>{
                    "6 bytes at 9600 baud, 1 stop bit after 'UPDATE' was acknowledged, when the "
                    "loader listens at 115200 baud, 1 stop bit only (not understood): 'UPDATE' "
                    "(repeated 5 times)"});
      EXPECT_EQ(report.counters.bytesMisheard, 30);
    }
    CloseFile(state);
  }
}

TEST_F(PtyProtocol, SplitAndLateRepliesWithinTheTimeOutStillArrive) {
  SimConfig config;
  config.faults = {
      // Late first, so that the host's read is waiting when the first byte comes (bytes that
      // are already waiting would be returned at once, short).
      FaultRule{.request = Request::Handshake, .kind = FaultKind::Late, .delay = 20ms},
      FaultRule{.request = Request::Handshake, .kind = FaultKind::Split, .delay = 2ms},
      FaultRule{.request = Request::AppId, .kind = FaultKind::Late, .delay = 60ms},
  };
  Start(config, "TN5");
  EXPECT_EQ(ConfirmComm(state, link()), ApplicationMode);
  EXPECT_EQ(CheckID_A(state, link()), 0);
  EXPECT_EQ(state.totalErrCounter.load(), 0);
  Finish();
}

TEST_F(PtyProtocol, HangUpClosesThePlcsEndAndTheLinkPathGoesAway) {
  const std::string path = ::testing::TempDir() + "plcsim-hangup-" + std::to_string(getpid());
  SimConfig config;
  config.model = "TN5";
  config.faults = {FaultRule{.request = Request::AppId, .kind = FaultKind::HangUp}};
  SelectModel(state, "TN5");
  std::string error;
  server = PtyServer::Open(config, {.linkPath = path}, error);
  ASSERT_TRUE(server) << error;
  auto opened = OpenSerialPort(path, kDivisor);
  ASSERT_TRUE(opened.link) << opened.reason;
  state.hSerial = std::move(opened.link);
  ASSERT_EQ(ConfirmComm(state, link()), ApplicationMode);
  EXPECT_EQ(CheckID_A(state, link()), 24);
  EXPECT_FALSE(OpenSerialPort(path, kDivisor).link) << "the port has vanished";
  EXPECT_EQ(Finish().counters.hangUps, 1);
}

}  // namespace
}  // namespace norvane::sim
