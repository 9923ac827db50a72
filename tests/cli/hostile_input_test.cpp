// norvane-fwupdate-cli under careless or hostile use, run as a separate process against the
// simulated PLC on a real pseudo-terminal: closed standard descriptors, the largest image read
// whole, signals in the middle of an update, its own terminal as the port, a full stdout,
// control characters in the port name, and a device it may not open. Images that are no regular
// file or change while read are in the bad-input table (tests/faults/bad_input_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/pty_server.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_image.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kCli = NORVANE_CLI_PATH;
constexpr char kSuccess[] = "Firmware update is SUCCESSFUL";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A scratch folder (open to the unprivileged runs), an image file, and the simulated PLC on a
// pseudo-terminal expecting exactly that image.
class HostileInput : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"hostile"};

  void SetUp() override { fs::permissions(scratch_.path(), fs::perms::all); }
  void TearDown() override {
    if (plc_) plc_->Stop();
  }

  // The PLC as `model`, expecting an image of `length` bytes, which is written to image.bin.
  void StartPlc(const std::string& model, std::size_t length, bool pace = false,
                std::vector<sim::FaultRule> faults = {}) {
    image_ = testkit::TestImage(length);
    std::ofstream(ImagePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()),
               static_cast<std::streamsize>(image_.size()));
    fs::permissions(ImagePath(), fs::perms::all);
    sim::SimConfig config;
    config.model = model;
    config.expectedImage = std::span<const std::uint8_t>(image_);
    config.pace = pace;
    config.faults = std::move(faults);
    std::string error;
    plc_ = sim::PtyServer::Open(config, {}, error);
    ASSERT_TRUE(plc_) << error;
  }

  std::string ImagePath() const { return scratch_.Path("image.bin"); }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  std::vector<std::string> Args(const std::string& model, std::vector<std::string> more = {}) {
    std::vector<std::string> argv{kCli,      "--model",  model, "--port", plc_->SlavePath(),
                                  "--image", ImagePath()};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }

  // The PLC holds the image, received without a single byte that was no protocol.
  void ExpectCleanUpdate() const {
    const sim::SimReport report = plc_->Report();
    EXPECT_TRUE(report.updateComplete);
    EXPECT_EQ(report.image, image_);
    EXPECT_EQ(report.counters.garbageBytes, 0);
    EXPECT_TRUE(report.violations.empty()) << report.violations.front();
  }

  // The PLC saw nothing: no open of its port, no request, no block.
  void ExpectPlcUntouched() const {
    const sim::SimCounters c = plc_->Report().counters;
    EXPECT_EQ(c.hostOpens, 0);
    EXPECT_EQ(c.framesReceived, 0);
    for (int n : c.requests) EXPECT_EQ(n, 0);
  }

  // Whether the PLC's port still carries the exclusive-use flag, which keeps every later open
  // by a normal user out.
  bool PortStillExclusive() const {
    const int fd = ::open(plc_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      ADD_FAILURE() << "cannot open the PLC's port: " << std::strerror(errno);
      return true;
    }
    int exclusive = 0;
    const int got = ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    EXPECT_EQ(got, 0) << std::strerror(errno);
    return exclusive != 0;
  }

  bool WaitForFrames(int frames) const {
    return plc_->WaitUntil(
        [frames](const sim::SimPlc& p) { return p.counters().framesReceived >= frames; },
        seconds(60));
  }

  std::vector<std::uint8_t> image_;
  std::unique_ptr<sim::PtyServer> plc_;
};

// ---- Descriptors 0-2 closed ---------------------------------------------------------------

struct ClosedCase {
  const char* name;
  int closed;  // 0, 1 or 2
  bool json;
};
void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedDescriptor : public HostileInput, public ::testing::WithParamInterface<ClosedCase> {};

// The port must not become the missing stream: the PLC gets protocol bytes only, and the update
// ends as it would with every stream open. With stdout closed the result reaches nobody there:
// status 3 and the result in a sentence on stderr, as with a full stdout.
TEST_P(ClosedDescriptor, OnlyProtocolReachesThePlcAndTheUpdateSucceeds) {
  StartPlc("TN5", 4097);
  SpawnOptions options;
  StdStream* streams[] = {&options.in, &options.out, &options.err};
  *streams[GetParam().closed] = StdStream::Closed();
  const ProcessResult r =
      RunProcess(Args("TN5", GetParam().json ? std::vector<std::string>{"--json"}
                                             : std::vector<std::string>{}),
                 seconds(60), options);
  if (GetParam().closed == 1) {
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_TRUE(Contains(r.err, "The output could not be written to stdout (it was closed); the "
                                "update ended with: " +
                                    std::string(kSuccess)))
        << r.err;
  } else {
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    if (!GetParam().json) {
      EXPECT_EQ(r.out, std::string(kSuccess) + "\n");
    }
  }
  ExpectCleanUpdate();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedDescriptor,
    ::testing::Values(ClosedCase{"stdin", 0, false}, ClosedCase{"stdout", 1, false},
                      ClosedCase{"stdout_json", 1, true}, ClosedCase{"stderr", 2, false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The bound on what an image read takes ------------------------------------------------

// The bound on what is read is no smaller than the largest image a model takes: such an image
// is read whole and passes the size check (the link is then refused: the port is a file).
TEST_F(HostileInput, LargestImageAnyModelTakesIsReadWhole) {
  const std::string path = Path("largest.bin");
  std::ofstream(path, std::ios::binary) << std::string(2028 * 1024, '\x5A');
  const std::string port = Path("plain-file");
  std::ofstream(port) << "no port";
  const ProcessResult r = RunProcess({kCli, "--model", "BT600", "--port", port, "--image", path},
                                     seconds(20));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(r.out, "CANNOT open USB Port!!!\n");
  EXPECT_TRUE(Contains(r.err, "(2076672 bytes)")) << r.err;
}

// ---- Signals during an update ---------------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;
  bool json;
  bool trace;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalMidTransfer : public HostileInput, public ::testing::WithParamInterface<SignalCase> {};

// In the middle of the block transfer: the program says what state the PLC is in and what to
// do, ends with 128 + the signal, records the update as interrupted with the counters as they
// stood, closes the trace whole, and leaves the port free for the next run. With --trace the
// trace's writer thread must not be the one the signal ends.
TEST_P(SignalMidTransfer, EndsWithItsOwnLineItsRecordAndLeavesThePortFree) {
  const SignalCase& c = GetParam();
  StartPlc("TN5", 40'000, /*pace=*/true);
  std::vector<std::string> more{"--history-file", Path("history.jsonl")};
  if (c.json) more.push_back("--json");
  if (c.trace) more.insert(more.end(), {"--trace", Path("trace.txt")});
  ChildProcess cli(Args("TN5", more), SpawnOptions{});
  ASSERT_TRUE(WaitForFrames(30));
  cli.Signal(c.signal);
  const ProcessResult r = cli.Finish(seconds(20));

  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitStatus, 128 + c.signal) << r.err;
  const std::string name = c.name;
  const std::string line = "Update INTERRUPTED by " + name.substr(0, name.find('_')) +
                           " while Programming (";
  const std::string advice =
      "waits in its loader. Power the PLC off and on, then run the update again.";
  const std::string last = LastLine(r.out);
  if (c.json) {
    EXPECT_EQ(last.rfind(R"({"event":"result","result":"interrupted","exitStatus":)" +
                             std::to_string(128 + c.signal) + R"(,"message":")" + line,
                         0),
              0u)
        << last;
    EXPECT_TRUE(Contains(last, advice + R"(","signal":")" + name.substr(0, name.find('_')) + "\"}"))
        << last;
  } else {
    EXPECT_EQ(last.rfind(line, 0), 0u) << r.out;
    EXPECT_TRUE(Contains(last, advice)) << last;
  }
  EXPECT_FALSE(PortStillExclusive());

  // One record, as the operator was told: the signal, the phase, the progress, and the
  // counters of a transfer that had no failure yet (not those of the reads after the stop).
  std::ifstream history(Path("history.jsonl"));
  std::vector<std::string> records;
  for (std::string l; std::getline(history, l);) records.push_back(l);
  ASSERT_EQ(records.size(), 1u);
  const std::string& record = records[0];
  EXPECT_TRUE(Contains(record, "\"success\":false")) << record;
  EXPECT_TRUE(Contains(record, "\"retries\":0,\"exchangeFailures\":0")) << record;
  EXPECT_TRUE(Contains(record, "\"interrupted\":\"" + name.substr(0, name.find('_')) +
                                   "\",\"phase\":\"Programming\",\"progress\":"))
      << record;
  EXPECT_TRUE(Contains(record, "\"message\":\"" + line)) << record;

  if (c.trace) {
    std::ifstream in(Path("trace.txt"), std::ios::binary);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the trace was cut mid-line";
    EXPECT_TRUE(Contains(LastLine(trace), "trace ends")) << LastLine(trace);
    EXPECT_TRUE(Contains(trace, "interrupted: " + line)) << "the trace says why it ends";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalMidTransfer,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, false, false},
                                           SignalCase{"SIGTERM", SIGTERM, true, false},
                                           SignalCase{"SIGHUP", SIGHUP, false, false},
                                           SignalCase{"SIGINT_trace", SIGINT, false, true},
                                           SignalCase{"SIGTERM_trace", SIGTERM, true, true},
                                           SignalCase{"SIGHUP_trace", SIGHUP, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The last status line the program printed on stderr before its final line.
std::string LastStatusLine(const std::string& err) {
  std::string last;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (Contains(line, "  retries ")) last = line;
  }
  return last;
}

struct WaitCase {
  const char* name;
  std::vector<sim::FaultRule> faults;
  bool lastCheck;                  // stopped in the quiet wait after the last ACK
  std::chrono::milliseconds into;  // how far into the wait the signal comes
  const char* line;                // how the final line begins
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

sim::FaultRule LostBlockAck(int block) {
  sim::FaultRule lost;
  lost.request = sim::Request::Block;
  lost.kind = sim::FaultKind::Drop;
  lost.first = block;
  return lost;
}

class StopInAWait : public HostileInput, public ::testing::WithParamInterface<WaitCase> {};

// A SIGINT while the program waits for the PLC, in each kind of wait: within the standard read
// of a block whose ACK the PLC lost, within the late-reply read that follows it (7 s long), and
// within the last check after every block and the end of transfer were acknowledged. The read
// under way ends at the stop (the benchmark norvane-bench-stop measures how soon); the last
// status line and the record keep the counters as the line left them: the reads cut short by
// the stop are no failures; the record is written and the port's exclusive-use flag released.
TEST_P(StopInAWait, EndsTheReadAndCountsNothingForIt) {
  const WaitCase& c = GetParam();
  StartPlc("TN5", 4097, /*pace=*/true, c.faults);
  ChildProcess cli(Args("TN5", {"--history-file", Path("history.jsonl")}), SpawnOptions{});
  if (c.lastCheck) {
    ASSERT_TRUE(plc_->WaitUntil(
        [](const sim::SimPlc& p) { return p.counters().updatesCompleted >= 1; }, seconds(60)));
  } else {
    ASSERT_TRUE(plc_->WaitUntil(
        [](const sim::SimPlc& p) { return p.counters().repliesDropped >= 1; }, seconds(60)));
  }
  std::this_thread::sleep_for(c.into);
  cli.Signal(SIGINT);
  const ProcessResult r = cli.Finish(seconds(20));

  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitStatus, 128 + SIGINT) << r.err;
  EXPECT_EQ(LastLine(r.out).rfind(c.line, 0), 0u) << r.out;
  EXPECT_TRUE(Contains(LastStatusLine(r.err), "retries 0 / 0")) << r.err;
  EXPECT_FALSE(PortStillExclusive());
  std::ifstream history(Path("history.jsonl"));
  std::string record;
  ASSERT_TRUE(std::getline(history, record));
  EXPECT_TRUE(Contains(record, "\"retries\":0,\"exchangeFailures\":0")) << record;
  EXPECT_TRUE(Contains(record, "\"message\":\"" + std::string(c.line))) << record;
}

const char kWhileProgramming[] = "Update INTERRUPTED by SIGINT while Programming (";
const char kDuringTheLastCheck[] =
    "Update INTERRUPTED by SIGINT during the last check: every block and the end of transfer "
    "were acknowledged, but the check that no late refusal follows was cut short. Run the "
    "update again to be sure; running it again is safe.";

INSTANTIATE_TEST_SUITE_P(
    Waits, StopInAWait,
    ::testing::Values(
        WaitCase{"block_read",
                 {LostBlockAck(20)},
                 false,
                 std::chrono::milliseconds(1000),
                 kWhileProgramming},
        WaitCase{"late_reply_read",
                 {LostBlockAck(20)},
                 false,
                 std::chrono::milliseconds(4500),
                 kWhileProgramming},
        WaitCase{"last_check", {}, true, std::chrono::milliseconds(300), kDuringTheLastCheck}),
    [](const auto& p) { return std::string(p.param.name); });

// A second signal while the program stops (Ctrl-C pressed again, a supervisor's second SIGTERM)
// changes nothing: the final line, the record and the release of the port all still come, and
// the program ends with the first signal's status.
TEST_F(HostileInput, ASecondSignalDuringTheStopCutsNothingOff) {
  StartPlc("TN5", 40'000, /*pace=*/true, {LostBlockAck(20)});
  ChildProcess cli(Args("TN5", {"--history-file", Path("history.jsonl")}), SpawnOptions{});
  ASSERT_TRUE(plc_->WaitUntil([](const sim::SimPlc& p) { return p.counters().repliesDropped >= 1; },
                              seconds(60)));
  cli.Signal(SIGTERM);
  // Taken, so that the second is a signal of its own.
  ASSERT_TRUE(WaitUntilSignalTaken(cli.Pid(), SIGTERM, seconds(5)));
  cli.Signal(SIGINT);
  const ProcessResult r = cli.Finish(seconds(20));
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitStatus, 128 + SIGTERM) << r.err;
  EXPECT_EQ(LastLine(r.out).rfind("Update INTERRUPTED by SIGTERM while Programming (", 0), 0u)
      << r.out;
  EXPECT_FALSE(PortStillExclusive());
  std::ifstream history(Path("history.jsonl"));
  std::string record;
  ASSERT_TRUE(std::getline(history, record));
  EXPECT_TRUE(Contains(record, "\"interrupted\":\"SIGTERM\"")) << record;
}

// A signal while a prompt waits for Enter: the prompt does not hold the program.
TEST_F(HostileInput, SignalWhileAPromptWaitsForEnter) {
  StartPlc("MR5-R-V2", 4097);
  SpawnOptions options;
  options.holdInput = true;  // nobody presses Enter, and the input does not end either
  ChildProcess cli(Args("MR5-R-V2"), options);
  ASSERT_TRUE(cli.WaitForErr("Please POWER OFF=>ON the PLC", seconds(60)));  // the prompt is up
  cli.Signal(SIGINT);
  const ProcessResult r = cli.Finish(seconds(20));
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitStatus, 128 + SIGINT) << r.err;
  EXPECT_TRUE(Contains(r.err, "Please POWER OFF=>ON the PLC")) << r.err;
  EXPECT_EQ(
      LastLine(r.out).rfind("Update INTERRUPTED by SIGINT before the firmware was written", 0), 0u)
      << r.out;
  EXPECT_FALSE(PortStillExclusive());

  // Run the update again, as the line says: the PLC, in its loader now, takes the image.
  const ProcessResult again = RunProcess(Args("MR5-R-V2", {"--yes"}), seconds(90));
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.out, std::string(kSuccess) + "\n");
  EXPECT_EQ(plc_->Report().image, image_);
}

// Ctrl-C typed on the terminal the program runs on: the live bar is cleared, not left half
// drawn, and the program's own line comes after it.
TEST_F(HostileInput, CtrlCOnTheTerminalClearsTheLiveBar) {
  StartPlc("TN5", 40'000, /*pace=*/true);
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  SpawnOptions options;
  options.newSession = true;
  options.in = StdStream::File(terminal.SlavePath());  // the controlling terminal
  options.err = StdStream::File(terminal.SlavePath());
  ChildProcess cli(Args("TN5"), options);
  ASSERT_TRUE(WaitForFrames(30));
  ASSERT_TRUE(terminal.WaitFor("Programming", seconds(10))) << terminal.Text();
  terminal.Type("\x03");
  const ProcessResult r = cli.Finish(seconds(20));
  EXPECT_EQ(r.exitStatus, 128 + SIGINT) << terminal.Text();
  EXPECT_EQ(LastLine(r.out).rfind("Update INTERRUPTED by SIGINT while Programming (", 0), 0u)
      << r.out;
  // The bar's line blanked and the cursor back at its start: nothing of it is left on screen.
  EXPECT_TRUE(terminal.WaitForEnd("\r", seconds(5)))
      << "the live bar was left on the terminal: " << terminal.Text();
  EXPECT_FALSE(PortStillExclusive());
}

// ---- The program's own terminal as the port -------------------------------------------------

struct OwnTerminalCase {
  const char* name;
  std::string model;
  std::string port;  // "{terminal}" stands for the terminal's own path
  bool controlling;  // the terminal is the controlling one (else only stderr is on it)
};
void PrintTo(const OwnTerminalCase& c, std::ostream* os) { *os << c.name; }

class OwnTerminal : public HostileInput, public ::testing::WithParamInterface<OwnTerminalCase> {};

TEST_P(OwnTerminal, IsAUsageErrorAndTheTerminalKeepsItsSettings) {
  const OwnTerminalCase& c = GetParam();
  StartPlc(c.model, 4097);  // only for its image file
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  const termios before = terminal.Settings();
  SpawnOptions options;
  options.newSession = true;  // without a terminal of its own unless it opens one below
  if (c.controlling) {
    options.in = StdStream::File(terminal.SlavePath());
    options.err = StdStream::File(terminal.SlavePath());
  } else {
    options.err = StdStream::File(terminal.SlavePath(), O_RDWR | O_NOCTTY);
  }
  const std::string port = c.port == "{terminal}" ? terminal.SlavePath() : c.port;
  const ProcessResult r = RunProcess(
      {kCli, "--model", c.model, "--port", port, "--image", ImagePath()}, seconds(30), options);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(terminal.WaitFor("is the terminal this program runs on, not the PLC's serial port",
                               seconds(5)))
      << terminal.Text();
  const termios after = terminal.Settings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnTerminal,
    ::testing::Values(OwnTerminalCase{"dev_tty", "TN5", "/dev/tty", true},
                      OwnTerminalCase{"terminal_by_its_path", "TN5", "{terminal}", true},
                      OwnTerminalCase{"dev_stdin", "TN5", "/dev/stdin", true},
                      OwnTerminalCase{"usb_model_with_dev_tty", "BT600", "/dev/tty", true},
                      OwnTerminalCase{"terminal_behind_stderr", "TN5", "{terminal}", false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- A stdout that takes nothing ------------------------------------------------------------

struct FullCase {
  const char* name;
  std::vector<std::string> args;  // "{port}" and "{image}" stand for the PLC's port and image
  int status;
  std::string sentence;
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class FullStdout : public HostileInput, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullStdout, EndsWithANonZeroStatusAndSaysSoOnStderr) {
  StartPlc("TN5", 4097);
  std::vector<std::string> argv{kCli};
  for (std::string a : GetParam().args) {
    if (a == "{port}") a = plc_->SlavePath();
    if (a == "{image}") a = ImagePath();
    if (a == "{file}") {
      a = Path("plain-file");
      std::ofstream(a) << "no port";
    }
    argv.push_back(a);
  }
  SpawnOptions options;
  options.out = StdStream::File("/dev/full", O_WRONLY);
  const ProcessResult r = RunProcess(argv, seconds(60), options);
  EXPECT_EQ(r.exitStatus, GetParam().status) << r.err;
  EXPECT_EQ(LastLine(r.err).rfind("The output could not be written to stdout (" +
                                      std::string(std::strerror(ENOSPC)) + ")" +
                                      GetParam().sentence,
                                  0),
            0u)
      << r.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FullStdout,
    ::testing::Values(
        FullCase{"success_message",
                 {"--model", "TN5", "--port", "{port}", "--image", "{image}"},
                 3,
                 "; the update ended with: Firmware update is SUCCESSFUL"},
        FullCase{"json_result",
                 {"--json", "--model", "TN5", "--port", "{port}", "--image", "{image}"},
                 3,
                 "; the update ended with: Firmware update is SUCCESSFUL"},
        FullCase{"failure_keeps_its_status",
                 {"--model", "TN5", "--port", "{file}", "--image", "{image}"},
                 1,
                 "; the update ended with: CANNOT open "},
        FullCase{"listing", {"--list-models"}, 3, "."}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// ---- Control characters in the port name ----------------------------------------------------

class PortNameWithControlCharacter : public HostileInput,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(PortNameWithControlCharacter, IsAUsageErrorBeforeAnythingIsOpened) {
  StartPlc("TN5", 4097);
  const std::string port = plc_->SlavePath() + GetParam();
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    std::vector<std::string> argv{kCli};
    if (json) argv.push_back("--json");  // before the port: the first wrong option ends the parse
    for (const std::string& a : {std::string("--model"), std::string("TN5"), std::string("--port"),
                                 port, std::string("--image"), ImagePath()}) {
      argv.push_back(a);
    }
    const ProcessResult r = RunProcess(argv, seconds(20));
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(Contains(r.err, "holds a control character")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one line
    if (json) {
      EXPECT_EQ(r.out.rfind(R"({"event":"result","result":"usage-error","exitStatus":2,)", 0), 0u)
          << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
  ExpectPlcUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, PortNameWithControlCharacter,
                         ::testing::Values("\n", "\nFirmware update is SUCCESSFUL", "\r", "\t",
                                           "\x1b[2J", "\x7f"));
// A right-to-left override, an isolate and a C1 control: named by what they are, since the
// characters would act on the terminal that lists the tests.
std::string LayoutCaseName(const ::testing::TestParamInfo<const char*>& param) {
  const char* names[] = {"U202E", "U2066", "U009B"};
  return names[param.index];
}
INSTANTIATE_TEST_SUITE_P(Layout, PortNameWithControlCharacter,
                         ::testing::Values("\xe2\x80\xae"
                                           "0SSYTtyt",
                                           "\xe2\x81\xa6", "\xc2\x9b"),
                         LayoutCaseName);

// ---- Characters that reorder what the terminal shows ----------------------------------------

// A right-to-left override or an isolate in a name the program says back (a usage error, the
// announcement of an update) reaches the terminal as an escape, never as the character.
TEST_F(HostileInput, BidirectionalControlsInNamesSaidBackAreEscaped) {
  const std::string override = "\xe2\x80\xae";
  const ProcessResult usage =
      RunProcess({kCli, "--model", "TN5" + override + "6NT", "--port", "/dev/null"}, seconds(20));
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_TRUE(Contains(usage.err, "There is no model named \"TN5\\u202e6NT\"")) << usage.err;

  StartPlc("TN5", 4097);
  const std::string image = Path("image" + override + "nib.exe");
  fs::copy_file(ImagePath(), image);
  const ProcessResult update = RunProcess(
      {kCli, "--model", "TN5", "--port", plc_->SlavePath(), "--image", image}, seconds(60));
  EXPECT_EQ(update.exitStatus, 0) << update.err;
  EXPECT_TRUE(Contains(update.err, "image\\u202enib.exe")) << update.err;
  for (const std::string* said : {&usage.out, &usage.err, &update.out, &update.err}) {
    EXPECT_FALSE(Contains(*said, override)) << *said;
    EXPECT_FALSE(Contains(*said, "\xe2\x81\xa6")) << *said;
  }
}

// ---- A device the user may not open ---------------------------------------------------------

struct AccessCase {
  const char* name;
  mode_t mode;
  const char* group;
  std::string says;
  std::string neverSays;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class NoAccess : public HostileInput, public ::testing::WithParamInterface<AccessCase> {};

// The advice names a group only when joining it gives both read and write access; the record of
// the run keeps the system's reason.
TEST_P(NoAccess, AdviceThatCanWork) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the port an owner and to drop to another user";
  const AccessCase& c = GetParam();
  const group* g = ::getgrnam(c.group);
  if (g == nullptr) GTEST_SKIP() << "no group " << c.group;
  StartPlc("TN5", 4097);
  const std::string port = plc_->SlavePath();
  ASSERT_EQ(::chown(port.c_str(), 0, g->gr_gid), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(port.c_str(), c.mode), 0) << std::strerror(errno);
  SpawnOptions options;
  options.stateHome = scratch_.path().string();  // open to the user the program runs as
  const ProcessResult r =
      RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kCli,
                  "--model", "TN5", "--port", port, "--image", ImagePath()},
                 seconds(20), options);
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(r.out, "CANNOT open " + port + " Port!!!\n");
  EXPECT_TRUE(Contains(r.err, "Permission denied")) << r.err;
  // The record says why, as the program did.
  std::ifstream history(scratch_.path() / "norvane-fwupdate" / "history.jsonl");
  const std::string record(std::istreambuf_iterator<char>(history), {});
  EXPECT_TRUE(Contains(record,
                       "\"reason\":\"Cannot open the serial port " + port + ": Permission denied."))
      << record;
  EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
  if (!c.neverSays.empty()) {
    EXPECT_FALSE(Contains(r.err, c.neverSays)) << r.err;
  }
  ExpectPlcUntouched();
}

const char kNoGroup[] = "let no group both read and write it, so joining a group does not help";

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAccess,
    ::testing::Values(AccessCase{"terminal_0620_tty", 0620, "tty", kNoGroup, "usermod"},
                      AccessCase{"read_only_group_0640", 0640, "dialout", kNoGroup, "usermod"},
                      AccessCase{"group_reads_and_writes_0660", 0660, "dialout",
                                 "sudo usermod -aG dialout $USER", ""},
                      AccessCase{"owner_only_0600", 0600, "dialout", kNoGroup, "usermod"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvane::testing
