// Bad input end to end: norvane-fwupdate-cli run as a separate process against a simulated PLC
// on a real pseudo-terminal. Every bad image or port ends with a sentence that says what is
// wrong, and nothing reaches the PLC: its port is never even opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/cli/cli_process.h"

namespace norvane::faults {
namespace {

namespace fs = std::filesystem;
using norvane::testing::LastLine;
using norvane::testing::ProcessResult;
using norvane::testing::RunProcess;

const std::string kCli = NORVANE_CLI_PATH;
constexpr std::uint32_t kBt600Limit = 2'076'672;  // the largest image a 4 KiB-sector model takes

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("norvane-bad-input-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);  // the unprivileged run below looks inside
    std::string error;
    plc_ = sim::PtyServer::Open({}, {}, error);
    ASSERT_TRUE(plc_) << error;
  }
  void TearDown() override {
    if (plc_) plc_->Stop();
    fs::remove_all(dir_);
  }

  std::string File(const std::string& name, std::size_t length) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << std::string(length, '\x5A');
    return path;
  }

  // The PLC saw nothing: no open of its port, no request, no block.
  void ExpectPlcUntouched() const {
    const sim::SimCounters c = plc_->Report().counters;
    EXPECT_EQ(c.hostOpens, 0);
    EXPECT_EQ(c.framesReceived, 0);
    for (int n : c.requests) EXPECT_EQ(n, 0);
  }

  fs::path dir_;
  std::unique_ptr<sim::PtyServer> plc_;
};

ProcessResult Cli(std::vector<std::string> args, const std::string& asUser = "") {
  std::vector<std::string> argv;
  if (!asUser.empty()) {
    argv = {"/usr/bin/setpriv", "--reuid=" + asUser, "--regid=" + asUser, "--clear-groups"};
  }
  argv.push_back(kCli);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, std::chrono::seconds(20));
}

TEST_F(BadInput, ImageOneByteOverTheModelsLimitIsRefusedBeforeThePortIsOpened) {
  const ProcessResult r = Cli({"--model", "BT600", "--port", plc_->SlavePath(), "--image",
                               File("over.bin", kBt600Limit + 1)});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)\n");
  ExpectPlcUntouched();
}

TEST_F(BadInput, EmptyImageIsRefusedBeforeThePortIsOpened) {
  const ProcessResult r =
      Cli({"--model", "TN5", "--port", plc_->SlavePath(), "--image", File("empty.bin", 0)});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.err.find("is empty"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  ExpectPlcUntouched();
}

// Root reads a file without read permission, so the program runs as an unprivileged user.
// setpriv still holds root's capabilities when it executes the program, so a build tree in a
// private (0700) directory is no obstacle; what the program opens afterwards must be open to
// that user: the image's folder (made so in SetUp) and a sanitizer's suppression file (the
// sanitizer stages copy theirs into a folder open to all).
TEST_F(BadInput, UnreadableImageIsRefusedWithTheSystemsReason) {
  const std::string locked = File("locked.bin", 4096);
  fs::permissions(locked, fs::perms::none);
  const bool root = ::geteuid() == 0;
  const ProcessResult r =
      Cli({"--model", "TN5", "--port", "/dev/null", "--image", locked}, root ? "65534" : "");
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_NE(r.err.find("cannot be read (Permission denied)"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// A port that is no serial device, or a name no device can have: the run ends with the
// "CANNOT open" message alone on stdout and the reason on stderr.
TEST_F(BadInput, PortThatIsNoSerialDeviceOrNoDeviceNameIsRefusedWithItsReason) {
  struct PortCase {
    std::string port;
    std::string reason;
  };
  const PortCase cases[] = {
      {dir_.string(), "is not a serial port (a directory)"},
      {"/dev/null", "is not a serial port"},
      {"ttyS0;reboot", "\"ttyS0;reboot\" is not a serial port name"},
      {"../ttyUSB0", "\"../ttyUSB0\" is not a serial port name"},
      {"tty USB0", "\"tty USB0\" is not a serial port name"},
      {"dev/ttyUSB0", "\"dev/ttyUSB0\" is not a serial port name"},
  };
  const std::string image = File("image.bin", 4097);
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.port);
    const ProcessResult r = Cli({"--model", "TN5", "--port", c.port, "--image", image});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "CANNOT open " + c.port + " Port!!!\n");
    EXPECT_NE(LastLine(r.err).find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace norvane::faults
