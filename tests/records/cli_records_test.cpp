// The history and the trace through the real norvane-fwupdate-cli against norvane-plcsim: the
// trace of a failing update with its frames and time-outs, the record of each update, a history
// that cannot be written (a warning; the result as it was), a trace that cannot be written (a
// usage error, no update), --history as a table and as valid JSON (a history of the version
// before included), a large history, files that are one file, the reason a link could not be
// opened in the record, --version with the SHA-256.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/history.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/cli/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "text/json.h"
#include "text/sha256.h"

namespace norvane::records {
using namespace norvane::text;
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using testing::ChildProcess;
using testing::LastLine;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunProcess;
using testing::StartPlcsim;

// The command line as a program of its own, for the runs that need their own spawn options.
const std::string kCli = NORVANE_CLI_PATH;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class CliRecords : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"cli-records"};

  void SetUp() override {
    std::ofstream image(Path("image.bin"), std::ios::binary);
    for (int i = 0; i < 3'001; ++i) image.put(static_cast<char>((i * 13 + i / 256) & 0xFF));
  }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  // A simulated MR5-R-V2 (a COM-port model that is power-cycled) with `faults`, on Path("plc").
  std::unique_ptr<ChildProcess> StartPlc(std::vector<std::string> faults) {
    std::vector<std::string> arguments{"--model", "MR5-R-V2", "--expect-image", Path("image.bin"),
                                       "--once"};
    arguments.insert(arguments.end(), faults.begin(), faults.end());
    return StartPlcsim(Path("plc"), arguments);
  }

  ProcessResult Update(std::vector<std::string> more) {
    std::vector<std::string> arguments{"--model", "MR5-R-V2",        "--port", Path("plc"),
                                       "--image", Path("image.bin"), "--yes"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCli(arguments, seconds(120));
  }
};

TEST_F(CliRecords, TraceOfAFailingUpdateShowsItsFramesItsTimeOutsAndItsEnd) {
  // Block 3's first reply is lost (a time-out, then the late-reply wait, then the block again);
  // the sixth block gets a flash write error, which ends the update.
  auto plc = StartPlc({"--fault", "block:drop@3", "--flash-error", "5"});
  ASSERT_TRUE(fs::exists(Path("plc")));
  const ProcessResult r =
      Update({"--trace", Path("trace.txt"), "--history-file", Path("history.jsonl")});
  plc->Finish(seconds(10));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  const std::string finalMessage = LastLine(r.out);
  ASSERT_FALSE(finalMessage.empty());

  const std::string trace = ReadFile(Path("trace.txt"));
  for (const std::string& expected :
       {std::string("open COM port ") + Path("plc"), std::string("line application: 9600 baud 7E1"),
        std::string("line transfer: 115200 baud 8N1"),
        std::string("W 133/133 block 3 (frame 3 on this link, 128 data bytes"),
        std::string("R 0/1  TIME-OUT (read, standard 3000 ms)"),
        std::string("time-outs late-reply: read 7000 ms"),
        std::string("W 133/133 block 3 (frame 4 on this link"), std::string("R 1/1 16  |.|"),
        std::string("W 15/15 3A 30 30 36 34"), std::string("close\n"),
        "final message: " + finalMessage + "\n"}) {
    EXPECT_NE(trace.find(expected), std::string::npos) << "missing: " << expected << "\n" << trace;
  }
  EXPECT_EQ(trace.find("block 7 "), std::string::npos) << "nothing after the flash error";
  EXPECT_EQ(trace.substr(trace.size() - 12), " trace ends\n");

  const HistoryContents history = ReadHistory(Path("history.jsonl"));
  ASSERT_EQ(history.lines.size(), 1u);
  const auto record = ParseHistoryLine(history.lines[0]);
  ASSERT_TRUE(record) << history.lines[0];
  EXPECT_EQ(record->message, finalMessage);
  EXPECT_FALSE(record->success);
  EXPECT_EQ(record->program, "norvane-fwupdate-cli");
  EXPECT_EQ(record->port, Path("plc"));
  EXPECT_EQ(record->model, "MR5-R-V2");
  // What the PLC said in application mode before it was written.
  EXPECT_EQ(record->plcModel, "MR5-R-V2");
  EXPECT_EQ(record->plcVersion, "V2.xx / V3.xx");
  EXPECT_EQ(record->image, Path("image.bin"));
  EXPECT_EQ(record->imageLength, 3'001u);
  EXPECT_EQ(record->imageSha256, Sha256Hex(Bytes(ReadFile(Path("image.bin")))));
  EXPECT_GE(record->retries, 1);
  EXPECT_GE(record->elapsedSeconds, 10.0) << "the lost reply alone waits 3 + 7 s";
  EXPECT_LE(record->start, record->end);
}

// A history whose folder cannot be made (found only when the record is written): a warning,
// and the result as it was. Run as another user, for whom the folder above it is read-only.
TEST_F(CliRecords, AHistoryThatCannotBeWrittenWarnsAndLeavesTheSuccess) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::permissions(Path("image.bin"), fs::perms::all);
  fs::permissions(fs::canonical(Path("plc")), fs::perms::all);
  fs::create_directories(Path("read-only"));
  fs::permissions(Path("read-only"), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  const std::string history = Path("read-only/state/history.jsonl");
  std::vector<std::string> argv;
  if (::geteuid() == 0) {  // root makes folders anywhere: the update runs as nobody
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.insert(argv.end(), {kCli, "--model", "MR5-R-V2", "--port", Path("plc"), "--image",
                           Path("image.bin"), "--yes", "--history-file", history});
  testing::SpawnOptions options;
  options.stateHome = scratch_.path().string();
  const ProcessResult r = RunProcess(argv, seconds(120), options);
  const ProcessResult sim = plc->Finish(seconds(10));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "Firmware update is SUCCESSFUL\n");
  EXPECT_NE(r.err.find("Warning: this update is not in the history: The folder " +
                       Path("read-only/state") + " for the history file " + history +
                       " could not be made"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(sim.exitStatus, 0) << sim.err;
}

// A history that can take no record is refused before the port is opened, with the sentence
// the append would have given after the update: a usage error, and the PLC never asked.
TEST_F(CliRecords, AHistoryThatIsNoPlainFileIsRefusedBeforeTheUpdate) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directories(Path("folder"));
  std::ofstream(Path("elsewhere")) << "someone else's file\n";
  fs::create_symlink(Path("elsewhere"), Path("link"));
  std::ofstream(Path("plain")) << "x";
  const struct {
    std::string history;
    std::string says;
  } cases[] = {
      {Path("fifo"), "The history file " + Path("fifo") + " is not a plain file"},
      {Path("folder"), "The history file " + Path("folder") + " is a folder, not a file"},
      {Path("link"), "The history file " + Path("link") + " is a symbolic link"},
      {"/dev/full", "The history file /dev/full is not a plain file"},
      {Path("plain") + "/history.jsonl", "The history file " + Path("plain") +
                                             "/history.jsonl could not be opened: Not a "
                                             "directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.history);
    for (const bool json : {false, true}) {
      std::vector<std::string> more{"--history-file", c.history};
      if (json) more.push_back("--json");
      const ProcessResult r = Update(more);
      EXPECT_EQ(r.exitStatus, 2) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Updating"), std::string::npos) << r.err;
      if (json) {
        EXPECT_NE(r.out.find("\"result\":\"usage-error\""), std::string::npos) << r.out;
      }
    }
  }
  EXPECT_EQ(ReadFile(Path("elsewhere")), "someone else's file\n");
  // --identify keeps no record, so its history is not looked at.
  const ProcessResult look =
      RunCli({"--model", "MR5-R-V2", "--port", Path("plc"), "--image", Path("image.bin"),
              "--identify", "--history-file", Path("folder")},
             seconds(60));
  EXPECT_EQ(look.exitStatus, 0) << look.err;
  plc->Signal(SIGTERM);
  const ProcessResult sim = plc->Finish(seconds(10));
  EXPECT_NE(sim.out.find("untouched: no loader request, no erase and no write came"),
            std::string::npos)
      << sim.out;
}

TEST_F(CliRecords, ATraceThatCannotBeWrittenIsAUsageErrorAndNoUpdate) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  fs::create_directories(Path("folder"));
  const ProcessResult r =
      Update({"--trace", Path("folder"), "--history-file", Path("history.jsonl")});
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The trace file " + Path("folder") + " is a folder"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(Path("history.jsonl"))) << "no update, so no record";
  // The PLC heard nothing: it is still waiting for an update, and a real one now succeeds.
  const ProcessResult after = Update({"--history-file", Path("history.jsonl")});
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(plc->Finish(seconds(10)).exitStatus, 0);
  EXPECT_EQ(ReadHistory(Path("history.jsonl")).lines.size(), 1u);
}

// A line exactly as the versions before wrote it (its keys partly in snake case).
const char kEarlierLine[] =
    "{\"start\":\"2026-12-19T07:00:00Z\",\"end\":\"2026-12-19T07:03:00Z\",\"program\":"
    "\"norvane-fwupdate-cli\",\"version\":\"0.9.0\",\"host\":\"line-1\",\"port\":\"/dev/ttyS4\","
    "\"model\":\"TN5\",\"plc_model\":\"TN5\",\"plc_version\":\"V2.00\",\"image\":\"TN5_x.bin\","
    "\"image_length\":4097,\"image_sha256\":"
    "\"fedcba9876543210000000000000000000000000000000000000000000000000\",\"message\":"
    "\"Firmware update is SUCCESSFUL\",\"success\":true,\"elapsed_seconds\":180.0,\"retries\":0,"
    "\"exchange_failures\":0}\n";

TEST_F(CliRecords, HistoryAsATableNewestLastAndAsStored) {
  const std::string path = Path("history.jsonl");
  std::ofstream(path) << kEarlierLine;
  HistoryRecord r;
  r.start = "2026-12-20T08:00:00Z";
  r.end = "2026-12-20T08:03:06Z";
  r.program = "norvane-fwupdate";
  r.port = "USB";
  r.model = "BT600";
  r.imageSha256 = "0123456789abcdef" + std::string(48, '0');
  r.message = "Firmware update is SUCCESSFUL";
  r.success = true;
  r.elapsedSeconds = 186.2;
  ASSERT_EQ(AppendHistory(path, r), "");
  // Two PLCs on one hub, told apart only by the end of their names.
  r.end = "2026-12-21T09:00:10Z";
  r.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.1:1.0-port0";
  r.model = "TN5";
  r.message = "Firmware update is FAILED";
  r.success = false;
  r.retries = 6;
  ASSERT_EQ(AppendHistory(path, r), "");
  r.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.2:1.0-port0";
  // A record with text that would act on the terminal or split the row.
  r.message = "clear\x1b[2J\nsecond line \xc2\x9b"
              "31m \xe2\x80\xae"
              "DELIAF";
  ASSERT_EQ(AppendHistory(path, r), "");
  r.end = "2026-12-21T09:05:00Z";
  r.message = "Update INTERRUPTED by SIGTERM while Programming (40 %)";
  r.interrupted = "SIGTERM";
  r.phase = "Programming";
  r.progress = 40;
  r.retries = 1;
  ASSERT_EQ(AppendHistory(path, r), "");
  { std::ofstream(path, std::ios::app) << "not a record\n{\"start\":1}\n"; }

  const ProcessResult table = RunCli({"--history", "--history-file", path}, seconds(20));
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  const std::string expected =
      "END (UTC)            RESULT      PORT                                    MODEL          "
      "SECONDS RETRIES IMAGE SHA-256 MESSAGE\n"
      "2026-12-19T07:03:00Z success     /dev/ttyS4                              TN5            "
      "180     0       fedcba987654  Firmware update is SUCCESSFUL\n"
      "2026-12-20T08:03:06Z success     USB                                     BT600          "
      "186     0       0123456789ab  Firmware update is SUCCESSFUL\n"
      "2026-12-21T09:00:10Z FAILED      ~h/pci-0000:00:14.0-usb-0:2.1:1.0-port0 TN5            "
      "186     6       0123456789ab  Firmware update is FAILED\n"
      "2026-12-21T09:00:10Z FAILED      ~h/pci-0000:00:14.0-usb-0:2.2:1.0-port0 TN5            "
      "186     6       0123456789ab  clear\\x1b[2J\\x0asecond line \\u009b31m \\u202eDELIAF\n"
      "2026-12-21T09:05:00Z INTERRUPTED ~h/pci-0000:00:14.0-usb-0:2.2:1.0-port0 TN5            "
      "186     1       0123456789ab  Update INTERRUPTED by SIGTERM while Programming (40 %)\n";
  EXPECT_EQ(table.out, expected);
  EXPECT_NE(table.err.find("2 line(s) of " + path + " are no update record"), std::string::npos)
      << table.err;

  // On an 80-column terminal: each row and each message (on a line of its own under its row)
  // fits, the image's SHA-256 is left out; --wide gives the whole table as to a file.
  const auto onTerminal = [&](std::vector<std::string> words) {
    testing::PtyTerminal terminal;
    EXPECT_TRUE(terminal.Ok());
    testing::SpawnOptions options;
    options.out = testing::StdStream::File(terminal.SlavePath());
    options.err = testing::StdStream::File(terminal.SlavePath());
    words.insert(words.begin(), kCli);
    const ProcessResult shown = testing::ChildProcess(words, options).Finish(seconds(20));
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_TRUE(terminal.WaitFor("no update record", seconds(5))) << terminal.Text();
    std::string text = terminal.Text();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  const std::string narrow = onTerminal({"--history", "--history-file", path});
  EXPECT_EQ(narrow.rfind(
                "END (UTC)            RESULT      PORT            MODEL          SECONDS RETRIES\n"
                "2026-12-19T07:03:00Z success     /dev/ttyS4      TN5            180     0\n"
                "    Firmware update is SUCCESSFUL\n"
                "2026-12-20T08:03:06Z success     USB             BT600          186     0\n"
                "    Firmware update is SUCCESSFUL\n"
                "2026-12-21T09:00:10Z FAILED      ~:2.1:1.0-port0 TN5            186     6\n"
                "    Firmware update is FAILED\n",
                0),
            0u)
      << narrow;
  const std::string rows = narrow.substr(0, narrow.find("2 line(s) of"));  // stderr's note after
  for (std::size_t at = 0, end; at < rows.size(); at = end + 1) {
    end = rows.find('\n', at);
    if (end == std::string::npos) end = rows.size();
    EXPECT_LT(end - at, 80u) << rows.substr(at, end - at);
  }
  EXPECT_EQ(narrow.find("fedcba987654"), std::string::npos) << narrow;
  const std::string wide = onTerminal({"--history", "--wide", "--history-file", path});
  EXPECT_EQ(wide.rfind(expected, 0), 0u) << wide;

  // Only the records, each valid JSON with today's keys; what was left out is counted.
  const ProcessResult json = RunCli({"--history", "--json", "--history-file", path}, seconds(20));
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < json.out.size();) {
    const std::size_t end = json.out.find('\n', at);
    lines.push_back(json.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u) << json.out;
  for (const std::string& line : lines) {
    EXPECT_TRUE(ParseHistoryLine(line)) << line;
    EXPECT_EQ(line.find("_seconds"), std::string::npos) << line;
  }
  EXPECT_EQ(ParseHistoryLine(lines[0])->imageLength, 4097u);
  EXPECT_NE(lines[0].find("\"plcModel\":\"TN5\",\"plcVersion\":\"V2.00\""), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[3].find("clear\\u001b[2J\\nsecond line \\u009b31m \\u202eDELIAF"),
            std::string::npos)
      << lines[3];
  EXPECT_EQ(ParseHistoryLine(lines[4])->interrupted, "SIGTERM");
  EXPECT_NE(json.err.find("2 line(s) of " + path + " are no update record"), std::string::npos)
      << json.err;

  const ProcessResult none = RunCli({"--history", "--history-file", Path("none.jsonl")},
                                    seconds(20));
  EXPECT_EQ(none.exitStatus, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("holds no update yet"), std::string::npos);

  fs::create_directories(Path("folder"));
  const ProcessResult folder = RunCli({"--history", "--history-file", Path("folder")}, seconds(20));
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

// Over 64 MiB: the newest records, how many older lines were left out, and no object cut in
// half.
TEST_F(CliRecords, ALargeHistoryShowsItsNewestRecords) {
  const std::string path = Path("history.jsonl");
  HistoryRecord r;
  r.message = std::string(8000, 'm');
  std::uint64_t lines = 0;
  {
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t size = 0; size < (66u << 20); ++lines) {
      r.port = "/dev/ttyUSB" + std::to_string(lines);
      const std::string line = HistoryLine(r);
      out << line;
      size += line.size();
    }
  }
  const ProcessResult json = RunProcess({kCli, "--history", "--json", "--history-file", path},
                                        seconds(60));
  EXPECT_EQ(json.exitStatus, 0) << json.err.substr(0, 500);
  std::uint64_t shown = 0;
  std::string last;
  for (std::size_t at = 0; at < json.out.size(); ++shown) {
    const std::size_t end = json.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const auto record = ParseHistoryLine(std::string_view(json.out).substr(at, end - at));
    ASSERT_TRUE(record) << "line " << shown;
    last = record->port;
    at = end + 1;
  }
  EXPECT_EQ(last, "/dev/ttyUSB" + std::to_string(lines - 1));
  EXPECT_GT(shown, 0u);
  EXPECT_NE(json.err.find("its newest " + std::to_string(shown) + " line(s) are shown, " +
                          std::to_string(lines - shown) + " older line(s) were left out."),
            std::string::npos)
      << json.err;
}

// One record, then 66 MiB without a line end (a file copied over the history, a disk that lost
// its line ends): the record is found and shown, the rest counted as no record.
TEST_F(CliRecords, ARecordBeforeALineWithoutEndIsShown) {
  const std::string path = Path("history.jsonl");
  HistoryRecord r;
  r.end = "2026-12-21T09:00:10Z";
  r.port = "/dev/ttyS4";
  r.model = "TN5";
  r.message = "Firmware update is SUCCESSFUL";
  r.success = true;
  ASSERT_EQ(AppendHistory(path, r), "");
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::string mebibyte(1u << 20, 'z');
    for (int i = 0; i < 66; ++i) out << mebibyte;
  }
  const ProcessResult table = RunCli({"--history", "--history-file", path}, seconds(60));
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  ASSERT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2) << table.out.substr(0, 500);
  EXPECT_NE(table.out.find("/dev/ttyS4"), std::string::npos) << table.out;
  EXPECT_EQ(table.err, "1 line(s) of " + path + " are no update record and were left out.\n");
  const ProcessResult json = RunCli({"--history", "--json", "--history-file", path}, seconds(60));
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(json.out, HistoryLine(r));
}

// Two of image, trace and history that are one file (also through a link, also the usual history),
// or a trace or history that is the port: a usage error before anything is written, and every
// file as it was.
TEST_F(CliRecords, FilesThatAreOneFileOrThePortAreAUsageError) {
  const std::string history = Path("history.jsonl");
  ASSERT_EQ(AppendHistory(history, HistoryRecord{}), "");
  const std::string historyBefore = ReadFile(history);
  const std::string imageBefore = ReadFile(Path("image.bin"));
  fs::create_symlink(Path("image.bin"), Path("image-link"));
  fs::create_hard_link(Path("image.bin"), Path("image-hard"));
  fs::create_symlink("/dev/null", Path("port-link"));
  fs::create_directories(Path("state/norvane-fwupdate"));
  const std::string usual = Path("state/norvane-fwupdate/history.jsonl");
  std::ofstream(usual) << historyBefore;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"trace_is_the_history",
       {"--trace", history, "--history-file", history},
       "The trace file " + history + " and the history file " + history + " are one file"},
      {"trace_is_the_usual_history",
       {"--trace", usual},
       "The trace file " + usual + " and the history file " + usual + " are one file"},
      {"trace_is_the_image_by_a_link",
       {"--trace", Path("image-link"), "--history-file", history},
       "The image file " + Path("image.bin") + " and the trace file " + Path("image-link")},
      {"history_is_the_image_by_a_hard_link",
       {"--history-file", Path("image-hard")},
       "The image file " + Path("image.bin") + " and the history file " + Path("image-hard")},
      {"trace_is_the_port",
       {"--port", Path("port-link"), "--trace", "/dev/null"},
       "The trace file /dev/null is the port " + Path("port-link")},
      {"history_is_the_port",
       {"--port", "null", "--history-file", Path("port-link")},
       "The history file " + Path("port-link") + " is the port null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{kCli,      "--model",         "MR5-R-V2",
                                  "--image", Path("image.bin"), "--yes"};
    const bool namesPort = std::find(c.args.begin(), c.args.end(), "--port") != c.args.end();
    if (!namesPort) argv.insert(argv.end(), {"--port", Path("plc")});
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing::SpawnOptions options;
    options.stateHome = Path("state");
    const ProcessResult r = RunProcess(argv, seconds(20), options);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(history), historyBefore);
    EXPECT_EQ(ReadFile(usual), historyBefore);
    EXPECT_EQ(ReadFile(Path("image.bin")), imageBefore);
  }
}

// A link that cannot be opened: the record carries the system's reason, as the result does, and
// says that the command line made it; a UTF-8 port name is the same text in the JSON result and
// in the record.
TEST_F(CliRecords, TheRecordCarriesTheReasonTheLinkCouldNotBeOpened) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  const std::string held = fs::canonical(Path("plc")).string();
  const int holder = ::open(held.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const struct {
    const char* name;
    std::string port;
    std::string reason;
  } cases[] = {
      {"missing", Path("caf\xc3\xa9-port"),
       "Cannot open the serial port " + Path("caf\xc3\xa9-port") + ": No such file or directory."},
      {"busy", held, "is in use by another program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string history = Path(std::string(c.name) + ".jsonl");
    const ProcessResult r = RunProcess({kCli, "--json", "--model", "MR5-R-V2", "--port", c.port,
                                        "--image", Path("image.bin"), "--history-file", history},
                                       seconds(30));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.out.find("\"message\":\"CANNOT open " + c.port + " Port!!!\""), std::string::npos)
        << r.out;
    const HistoryContents read = ReadHistory(history);
    ASSERT_EQ(read.lines.size(), 1u) << read.error;
    const auto record = ParseHistoryLine(read.lines[0]);
    ASSERT_TRUE(record);
    EXPECT_NE(record->reason.find(c.reason), std::string::npos) << record->reason;
    EXPECT_NE(r.out.find("\"reason\":" + JsonString(record->reason)), std::string::npos) << r.out;
    EXPECT_EQ(record->port, c.port);
    EXPECT_EQ(record->frontEnd, "command line");
  }
  ::close(holder);
}

TEST(CliVersion, NamesTheEmbeddedImageBySha256) {
  const ProcessResult r = RunCli({"--version"}, seconds(20));
  EXPECT_EQ(r.exitStatus, 0);
  const std::string digest = Sha256Hex(Bytes(ReadFile(NORVANE_IMAGE_FILE)));
  EXPECT_NE(r.out.find("embedded image SHA-256: " + digest + "\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace norvane::records
