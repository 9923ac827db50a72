// The history file: records that read back as written, one line each; two processes appending
// at once; hostile places for the file; the recorder that writes the record before the window
// shows the final message and warns after it when the record could not be kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "records/history.h"
#include "records/sha256.h"
#include "records/update_recorder.h"
#include "tests/cli/cli_process.h"

namespace norvane::records {
namespace {

namespace fs = std::filesystem;

class HistoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("norvane-history-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

HistoryRecord Sample() {
  HistoryRecord r;
  r.start = "2026-12-23T20:31:05Z";
  r.end = "2026-12-23T20:34:11Z";
  r.program = "norvane-fwupdate-cli";
  r.version = "1.0.0";
  r.host = "line-3";
  r.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0";
  r.model = "BT600";
  r.plcModel = "BT600 or BT600-AIO or BT600-TO-BT700";
  r.plcVersion = "loader V1.2";
  r.image = "BT600_v1.12.80_20230328_01_MC_V60e.bin";
  r.imageLength = 2'076'672;
  r.imageSha256 = std::string(64, 'a');
  r.message = "Firmware update is SUCCESSFUL";
  r.success = true;
  r.elapsedSeconds = 186.4;
  r.retries = 3;
  r.exchangeFailures = 1;
  return r;
}

TEST(HistoryLine, ReadsBackAsWrittenWhateverTheTextsHold) {
  for (const std::string& message :
       {std::string("plain"), std::string("quote \" backslash \\ slash /"),
        std::string("two\nlines\r\tand a bell \x07 and DEL \x7f"),
        std::string("UTF-8: Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac")}) {
    HistoryRecord r = Sample();
    r.message = message;
    r.port = message;
    const std::string line = HistoryLine(r);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record: " << line;
    const auto back = ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->message, message);
    EXPECT_EQ(back->port, message);
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->end, r.end);
    EXPECT_EQ(back->host, r.host);
    EXPECT_EQ(back->model, r.model);
    EXPECT_EQ(back->plcModel, r.plcModel);
    EXPECT_EQ(back->plcVersion, r.plcVersion);
    EXPECT_EQ(back->image, r.image);
    EXPECT_EQ(back->imageLength, r.imageLength);
    EXPECT_EQ(back->imageSha256, r.imageSha256);
    EXPECT_TRUE(back->success);
    EXPECT_DOUBLE_EQ(back->elapsedSeconds, 186.4);
    EXPECT_EQ(back->retries, 3);
    EXPECT_EQ(back->exchangeFailures, 1);
  }
}

// Records written before they named what the PLC reported are records all the same.
TEST(HistoryLine, ARecordWithoutThePlcsReportReadsWithItEmpty) {
  const std::string line = HistoryLine(Sample());
  std::string older = line.substr(0, line.size() - 1);
  const std::size_t from = older.find(",\"plc_model\"");
  const std::size_t to = older.find(",\"image\"");
  ASSERT_LT(from, to);
  older.erase(from, to - from);
  const auto back = ParseHistoryLine(older);
  ASSERT_TRUE(back) << older;
  EXPECT_EQ(back->plcModel, "");
  EXPECT_EQ(back->plcVersion, "");
  EXPECT_EQ(back->model, "BT600");
}

TEST(HistoryLine, AnythingButACompleteRecordIsNoRecord) {
  const std::string good = HistoryLine(Sample());
  const std::string whole = good.substr(0, good.size() - 1);
  for (const std::string& line :
       {std::string(""), std::string("{}"), whole.substr(0, whole.size() / 2),
        whole + "x", std::string("[1,2]"), std::string("{\"start\":1}"),
        whole.substr(0, whole.find(",\"retries\"")) + "}"}) {
    EXPECT_FALSE(ParseHistoryLine(line)) << line;
  }
}

// A stopped update's record carries what stopped it, the phase and the progress; one that ran
// to its end carries none of them, as every record of the versions before these fields.
TEST(HistoryLine, AStoppedUpdateReadsBackAsInterruptedAndOlderRecordsStillRead) {
  HistoryRecord stopped = Sample();
  stopped.success = false;
  stopped.interrupted = "SIGTERM";
  stopped.phase = "Programming";
  stopped.progress = 37;
  const std::string line = HistoryLine(stopped);
  const auto back = ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back) << line;
  EXPECT_TRUE(back->Interrupted());
  EXPECT_EQ(back->interrupted, "SIGTERM");
  EXPECT_EQ(back->phase, "Programming");
  EXPECT_EQ(back->progress, 37);
  EXPECT_FALSE(back->success);

  const std::string whole = HistoryLine(Sample());
  EXPECT_EQ(whole.find("interrupted"), std::string::npos) << whole;

  // As the version before wrote it.
  const auto older = ParseHistoryLine(
      R"({"start":"2026-12-23T20:31:05Z","end":"2026-12-23T20:34:11Z","program":)"
      R"("norvane-fwupdate-cli","version":"1.0.0","host":"line-3","port":"/dev/ttyUSB0",)"
      R"("model":"TN5","image":"x.bin","image_length":4097,"image_sha256":")" +
      std::string(64, 'b') +
      R"(","message":"Firmware update is FAILED","success":false,"elapsed_seconds":12.5,)"
      R"("retries":6,"exchange_failures":6})");
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->Interrupted());
  EXPECT_EQ(older->retries, 6);

  // An interruption without its cause, or with a progress no panel shows, is no record.
  const std::string body = line.substr(0, line.size() - 1);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\"SIGTERM\"", "\"\""},
        {"\"progress\":37", "\"progress\":1e300"},
        {"\"progress\":37", "\"progress\":-1"},
        {"\"phase\":\"Programming\"", "\"phase\":3"}}) {
    std::string bad = body;
    bad.replace(bad.find(from), from.size(), to);
    EXPECT_FALSE(ParseHistoryLine(bad)) << bad;
  }
}

TEST_F(HistoryFiles, AppendsOneLinePerRecordCreatingTheFolders) {
  const std::string path = Path("state/norvane-fwupdate/history.jsonl");
  HistoryRecord a = Sample();
  HistoryRecord b = Sample();
  b.success = false;
  b.message = "Firmware update is FAILED";
  EXPECT_EQ(AppendHistory(path, a), "");
  EXPECT_EQ(AppendHistory(path, b), "");
  const HistoryContents read = ReadHistory(path);
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0] + "\n", HistoryLine(a));
  EXPECT_EQ(read.lines[1] + "\n", HistoryLine(b));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(HistoryFiles, AMissingHistoryIsEmpty) {
  const HistoryContents read = ReadHistory(Path("none.jsonl"));
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(read.lines.empty());
}

TEST_F(HistoryFiles, TwoProcessesAppendingAtOnceLoseAndMixNothing) {
  const std::string path = Path("history.jsonl");
  constexpr int kEach = 200;
  testing::ChildProcess a({NORVANE_HISTORY_APPEND_TOOL, path, "a", std::to_string(kEach)});
  testing::ChildProcess b({NORVANE_HISTORY_APPEND_TOOL, path, "b", std::to_string(kEach)});
  const auto ra = a.Finish(std::chrono::seconds(120));
  const auto rb = b.Finish(std::chrono::seconds(120));
  ASSERT_EQ(ra.exitStatus, 0) << ra.err;
  ASSERT_EQ(rb.exitStatus, 0) << rb.err;
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.lines.size(), 2u * kEach);
  std::map<std::string, std::set<int>> seen;
  for (const std::string& line : read.lines) {
    const auto r = ParseHistoryLine(line);
    ASSERT_TRUE(r) << "a line that is no whole record: " << line.substr(0, 200);
    const std::size_t slash = r->port.find('/');
    seen[r->port.substr(0, slash)].insert(std::stoi(r->port.substr(slash + 1)));
  }
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [tag, numbers] : seen) {
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kEach)) << tag;
    EXPECT_EQ(*numbers.begin(), 0) << tag;
    EXPECT_EQ(*numbers.rbegin(), kEach - 1) << tag;
  }
}

// Each place refuses the record with a sentence that names the file, at once (none of them may
// block the end of an update), and leaves what it points at as it was.
TEST_F(HistoryFiles, HostilePlacesAreRefusedWithASentenceAndNeverBlock) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("fifo-read").c_str(), 0600), 0);
  const int reader = ::open(Path("fifo-read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_directories(Path("folder"));
  std::ofstream(Path("elsewhere")) << "someone else's file\n";
  fs::create_symlink(Path("elsewhere"), Path("link"));
  fs::create_symlink(Path("missing-target"), Path("dangling"));

  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {Path("fifo"), "is a pipe or device"},            // no reader: refused at once
      {Path("fifo-read"), "is not a plain file"},       // with a reader: refused all the same
      {Path("folder"), "is a folder"},
      {"/dev/full", "is not a plain file"},
      {Path("link"), "is a symbolic link"},
      {Path("dangling"), "is a symbolic link"},
      {Path("plain-file-as-folder") + "/history.jsonl", "could not be opened"},
  };
  std::ofstream(Path("plain-file-as-folder")) << "x";
  for (const Case& c : cases) {
    const std::string error = AppendHistory(c.path, Sample());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
  }
  char buffer[16];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing went into the pipe";
  ::close(reader);
  std::ifstream elsewhere(Path("elsewhere"));
  std::string content((std::istreambuf_iterator<char>(elsewhere)), {});
  EXPECT_EQ(content, "someone else's file\n");
  EXPECT_FALSE(fs::exists(Path("missing-target")));

  // Reading them back for --history is refused the same way, and does not wait on the pipe.
  for (const std::string& path : {Path("fifo"), Path("folder"), Path("link")}) {
    EXPECT_NE(ReadHistory(path).error, "") << path;
  }
}

TEST(HistoryPlace, StateHomeThenHomeThenNothing) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string state = savedState ? savedState : "";
  const std::string home = savedHome ? savedHome : "";
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  ::setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/srv/state/norvane-fwupdate/history.jsonl");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/norvane-fwupdate/history.jsonl");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/norvane-fwupdate/history.jsonl");
  ::unsetenv("HOME");
  EXPECT_EQ(DefaultHistoryPath(), "");
  EXPECT_NE(AppendHistory(DefaultHistoryPath(), Sample()), "");
  if (savedState) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

// The window of a front end: at each message it looks at what the history holds.
class LookingWindow final : public Operator {
 public:
  explicit LookingWindow(std::string path) : path_(std::move(path)) {}
  void EnableStart(bool) override {}
  void StopSecondsTimer() override {}
  void ShowMessage(const OperatorMessage& message) override {
    shown.push_back(message.text);
    linesWhenShown.push_back(ReadHistory(path_).lines.size());
  }
  std::vector<std::string> shown;
  std::vector<std::size_t> linesWhenShown;

 private:
  std::string path_;
};

TEST_F(HistoryFiles, RecorderWritesTheRecordBeforeTheFinalMessageIsShown) {
  const std::string path = Path("history.jsonl");
  SharedState state;
  state.selectedPLC = "MR5-R-V2";
  state.selectedComPort.Set("/dev/ttyUSB3");
  const std::vector<std::uint8_t> image(30'001, 0x5A);
  state.suppliedImage = std::span<const std::uint8_t>(image);
  LookingWindow window(path);
  std::vector<std::string> warnings;
  UpdateRecorder recorder(window, state, "norvane-fwupdate", "1.0.0", "image.bin", path,
                          [&](const std::string& w) { warnings.push_back(w); });

  Set(state.totalErrCounter, 4);
  recorder.ShowMessage({MessageKind::Prompt, "Please POWER OFF=>ON the PLC", "Info",
                        MessageIcon::Information, ""});
  EXPECT_FALSE(recorder.Recorded());
  Set(state.totalErrCounter, 7);
  Set(state.errCounter, 2);
  recorder.ShowMessage({MessageKind::Failure, "Firmware update is FAILED", "ERROR",
                        MessageIcon::Error, ""});
  // The worker puts the counters back to 0 after its final message.
  Set(state.totalErrCounter, 0);
  Set(state.errCounter, 0);

  EXPECT_EQ(window.linesWhenShown, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(warnings.empty());
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 1u);
  const auto r = ParseHistoryLine(read.lines[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "Firmware update is FAILED");
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->retries, 7);
  EXPECT_EQ(r->exchangeFailures, 2);
  EXPECT_EQ(r->port, "/dev/ttyUSB3");
  EXPECT_EQ(r->model, "MR5-R-V2");
  EXPECT_EQ(r->program, "norvane-fwupdate");
  EXPECT_EQ(r->image, "image.bin");
  EXPECT_EQ(r->imageLength, 30'001u);
  EXPECT_EQ(r->imageSha256, Sha256Hex(image));
  EXPECT_EQ(r->host, HostName());
}

TEST_F(HistoryFiles, RecorderWarnsAfterTheFinalMessageWhenTheRecordCannotBeKept) {
  SharedState state;
  state.selectedPLC = "BT600";
  state.selectedComPort.Set("USB");
  LookingWindow window(Path("unused"));
  std::vector<std::string> warnings;
  std::size_t shownAtWarning = 99;
  UpdateRecorder recorder(window, state, "norvane-fwupdate", "1.0.0", "BT600_x.bin",
                          dir_.string(), [&](const std::string& w) {
                            warnings.push_back(w);
                            shownAtWarning = window.shown.size();
                          });
  recorder.SetPort("/dev/ttyACM0");
  recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL", "Info",
                        MessageIcon::Information, ""});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("is a folder"), std::string::npos) << warnings[0];
  EXPECT_EQ(shownAtWarning, 1u) << "the final message comes first";
  EXPECT_EQ(window.shown, (std::vector<std::string>{"Firmware update is SUCCESSFUL"}));
  EXPECT_EQ(recorder.Record().port, "/dev/ttyACM0");
  EXPECT_TRUE(recorder.Record().success);
}

// A stop mid-run: the record says interrupted, with the counters as they stood; the worker's
// thread appends it at its next step, and what the worker says after the stop (its link taken
// away) is shown but not recorded.
TEST_F(HistoryFiles, RecorderKeepsAStoppedRunAsInterruptedWithTheCountersOfThatMoment) {
  const std::string path = Path("history.jsonl");
  SharedState state;
  state.selectedPLC = "TN5";
  state.selectedComPort.Set("/dev/ttyUSB0");
  LookingWindow window(path);
  UpdateRecorder recorder(window, state, "norvane-fwupdate-cli", "1.0.0", "x.bin", path, {});
  recorder.EnableStart(false);
  Set(state.flashStatus, kProgramming);
  Set(state.progress, 41);
  Set(state.totalErrCounter, 2);
  Set(state.errCounter, 1);
  EXPECT_TRUE(recorder.Interrupt("SIGINT", "Update INTERRUPTED by SIGINT while Programming"));

  // The worker runs out: every read fails up to the sixth, then its failure message.
  Set(state.totalErrCounter, 8);
  Set(state.errCounter, 6);
  recorder.ShowMessage({MessageKind::Failure, "Firmware update is FAILED", "ERROR",
                        MessageIcon::Error, ""});
  EXPECT_FALSE(recorder.Interrupt("SIGTERM", "again")) << "a run is stopped once";

  EXPECT_EQ(window.shown, (std::vector<std::string>{"Firmware update is FAILED"}));
  EXPECT_EQ(window.linesWhenShown, (std::vector<std::size_t>{1})) << "kept before it is shown";
  recorder.EnableStart(true);
  EXPECT_TRUE(recorder.Interrupted());
  const HistoryContents read = ReadHistory(path);
  ASSERT_EQ(read.lines.size(), 1u);
  const auto r = ParseHistoryLine(read.lines[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->interrupted, "SIGINT");
  EXPECT_EQ(r->phase, "Programming");
  EXPECT_EQ(r->progress, 41);
  EXPECT_EQ(r->retries, 2);
  EXPECT_EQ(r->exchangeFailures, 1);
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->message, "Update INTERRUPTED by SIGINT while Programming");

  // The next run of the same window is recorded as it ends.
  recorder.EnableStart(false);
  recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL", "INFORMATION",
                        MessageIcon::Information, ""});
  const HistoryContents two = ReadHistory(path);
  ASSERT_EQ(two.lines.size(), 2u);
  const auto next = ParseHistoryLine(two.lines[1]);
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->Interrupted());
  EXPECT_TRUE(next->success);
}

// A stop after the final message changes nothing: that outcome stands. A stop before the worker
// began is the run's that follows, recorded as it begins, and no second record comes after. A
// stopped run that shows no message is recorded as it ends.
TEST_F(HistoryFiles, RecorderStopAfterTheEndOrBeforeTheStart) {
  SharedState state;
  state.selectedPLC = "TN5";
  state.selectedComPort.Set("/dev/ttyUSB0");
  {
    const std::string path = Path("after.jsonl");
    LookingWindow window(path);
    UpdateRecorder recorder(window, state, "cli", "1.0.0", "x.bin", path, {});
    recorder.EnableStart(false);
    recorder.ShowMessage({MessageKind::Success, "Firmware update is SUCCESSFUL", "INFORMATION",
                          MessageIcon::Information, ""});
    EXPECT_FALSE(recorder.Interrupt("SIGINT", "too late"));
    EXPECT_FALSE(recorder.Interrupted());
    const HistoryContents read = ReadHistory(path);
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_TRUE(ParseHistoryLine(read.lines[0])->success);
  }
  {
    const std::string path = Path("before.jsonl");
    LookingWindow window(path);
    UpdateRecorder recorder(window, state, "cli", "1.0.0", "x.bin", path, {});
    EXPECT_TRUE(recorder.Interrupt("SIGHUP", "Update INTERRUPTED by SIGHUP"));
    EXPECT_TRUE(ReadHistory(path).lines.empty()) << "no run has begun: nothing to record yet";
    recorder.EnableStart(false);
    EXPECT_EQ(ReadHistory(path).lines.size(), 1u);
    recorder.ShowMessage({MessageKind::OpenFailure, "CANNOT open /dev/ttyUSB0 Port!!!", "ERROR",
                          MessageIcon::Error, "stopped"});
    const HistoryContents read = ReadHistory(path);
    ASSERT_EQ(read.lines.size(), 1u);
    const auto r = ParseHistoryLine(read.lines[0]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->interrupted, "SIGHUP");
    EXPECT_EQ(r->phase, "Idle");
  }
  {
    const std::string path = Path("silent.jsonl");
    LookingWindow window(path);
    UpdateRecorder recorder(window, state, "cli", "1.0.0", "x.bin", path, {});
    recorder.EnableStart(false);
    Set(state.flashStatus, kErasing);
    EXPECT_TRUE(recorder.Interrupt("SIGINT", "Update INTERRUPTED by SIGINT while Erasing"));
    EXPECT_TRUE(ReadHistory(path).lines.empty());
    recorder.EnableStart(true);
    const HistoryContents read = ReadHistory(path);
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(ParseHistoryLine(read.lines[0])->phase, "Erasing");
    Set(state.flashStatus, kIdle);
  }
}

}  // namespace
}  // namespace norvane::records
