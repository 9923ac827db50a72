// The history and the trace through the real norvane-fwupdate-cli against norvane-plcsim: the
// trace of a failing update with its frames and time-outs, the record of each update, a history
// that cannot be written (a warning; the result as it was), a trace that cannot be written (a
// usage error, no update), --history as a table and as stored, --version with the SHA-256.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/history.h"
#include "records/sha256.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"

namespace norvane::records {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using testing::ChildProcess;
using testing::LastLine;
using testing::ProcessResult;
using testing::RunCli;
using testing::StartPlcsim;


std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class CliRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("norvane-cli-records-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream image(Path("image.bin"), std::ios::binary);
    for (int i = 0; i < 3'001; ++i) image.put(static_cast<char>((i * 13 + i / 256) & 0xFF));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A simulated MR5-R-V2 (a COM-port model that is power-cycled) with `faults`, on Path("plc").
  std::unique_ptr<ChildProcess> StartPlc(std::vector<std::string> faults) {
    std::vector<std::string> arguments{"--model", "MR5-R-V2", "--expect-image", Path("image.bin"),
                                       "--once"};
    arguments.insert(arguments.end(), faults.begin(), faults.end());
    return StartPlcsim(Path("plc"), arguments);
  }

  ProcessResult Update(std::vector<std::string> more) {
    std::vector<std::string> arguments{"--model", "MR5-R-V2", "--port", Path("plc"), "--image",
                                       Path("image.bin"), "--yes"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCli(arguments, seconds(120));
  }

  fs::path dir_;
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

TEST_F(CliRecords, AHistoryThatCannotBeWrittenWarnsAndLeavesTheSuccess) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  fs::create_directories(Path("folder"));
  const ProcessResult r = Update({"--history-file", Path("folder")});
  const ProcessResult sim = plc->Finish(seconds(10));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "Firmware update is SUCCESSFUL\n");
  EXPECT_NE(r.err.find("Warning: this update is not in the history: The history file " +
                       Path("folder") + " is a folder"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(sim.exitStatus, 0) << sim.err;
}

TEST_F(CliRecords, ATraceThatCannotBeWrittenIsAUsageErrorAndNoUpdate) {
  auto plc = StartPlc({});
  ASSERT_TRUE(fs::exists(Path("plc")));
  fs::create_directories(Path("folder"));
  const ProcessResult r =
      Update({"--trace", Path("folder"), "--history-file", Path("history.jsonl")});
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The trace file " + Path("folder") + " is a folder"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(Path("history.jsonl"))) << "no update, so no record";
  // The PLC heard nothing: it is still waiting for an update, and a real one now succeeds.
  const ProcessResult after = Update({"--history-file", Path("history.jsonl")});
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(plc->Finish(seconds(10)).exitStatus, 0);
  EXPECT_EQ(ReadHistory(Path("history.jsonl")).lines.size(), 1u);
}

TEST_F(CliRecords, HistoryAsATableNewestLastAndAsStored) {
  const std::string path = Path("history.jsonl");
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
  r.end = "2026-12-21T09:00:10Z";
  r.port = "/dev/ttyUSB1";
  r.model = "TN5";
  r.message = "Firmware update is FAILED";
  r.success = false;
  r.retries = 6;
  ASSERT_EQ(AppendHistory(path, r), "");
  r.end = "2026-12-21T09:05:00Z";
  r.message = "Update INTERRUPTED by SIGTERM while Programming (40 %)";
  r.interrupted = "SIGTERM";
  r.phase = "Programming";
  r.progress = 40;
  r.retries = 1;
  ASSERT_EQ(AppendHistory(path, r), "");
  {
    std::ofstream(path, std::ios::app) << "not a record\n";
  }

  const ProcessResult table = RunCli({"--history", "--history-file", path}, seconds(20));
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  const std::string expected =
      "END (UTC)            RESULT      PORT            MODEL          SECONDS RETRIES "
      "IMAGE SHA-256 MESSAGE\n"
      "2026-12-20T08:03:06Z success     USB             BT600          186     0       "
      "0123456789ab  Firmware update is SUCCESSFUL\n"
      "2026-12-21T09:00:10Z FAILED      /dev/ttyUSB1    TN5            186     6       "
      "0123456789ab  Firmware update is FAILED\n"
      "2026-12-21T09:05:00Z INTERRUPTED /dev/ttyUSB1    TN5            186     1       "
      "0123456789ab  Update INTERRUPTED by SIGTERM while Programming (40 %)\n";
  EXPECT_EQ(table.out, expected);
  EXPECT_NE(table.err.find("1 line(s) of " + path + " are no update record"), std::string::npos)
      << table.err;

  const ProcessResult json =
      RunCli({"--history", "--json", "--history-file", path}, seconds(20));
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(json.out, ReadFile(path));

  const ProcessResult none =
      RunCli({"--history", "--history-file", Path("none.jsonl")}, seconds(20));
  EXPECT_EQ(none.exitStatus, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("holds no update yet"), std::string::npos);

  fs::create_directories(Path("folder"));
  const ProcessResult folder =
      RunCli({"--history", "--history-file", Path("folder")}, seconds(20));
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

TEST(CliVersion, NamesTheEmbeddedImageBySha256) {
  const ProcessResult r = RunCli({"--version"}, seconds(20));
  EXPECT_EQ(r.exitStatus, 0);
  const std::string digest = Sha256Hex(Bytes(ReadFile(NORVANE_IMAGE_FILE)));
  EXPECT_NE(r.out.find("embedded image SHA-256: " + digest + "\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace norvane::records
