// Several PLCs in one run of norvane-fwupdate-cli: the real program against several
// norvane-plcsim processes at once, each on its own pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/support/scratch_folder.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::string kCli = NORVANE_CLI_PATH;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scratch folder with a TN5 image and the simulated PLCs started into it.
class ParallelRun : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"parallel"};

  void SetUp() override {
    image_ = scratch_.Path("image.bin");
    std::ofstream out(image_, std::ios::binary);
    for (int i = 0; i < 12'345; ++i) out.put(static_cast<char>((i * 13 + i / 512) & 0xFF));
  }
  void TearDown() override {
    plcs_.clear();  // kills the ones still running
  }

  // Starts a simulated PLC on `<dir>/<name>` with `extra` options; returns the port's path.
  std::string StartPlc(const std::string& name, std::vector<std::string> extra) {
    const std::string link = scratch_.Path(name);
    plcs_[link] = StartPlcsim(link, extra);
    EXPECT_TRUE(fs::exists(link)) << link;
    return link;
  }
  // A TN5 that expects the image and ends after one update.
  std::string StartGoodPlc(const std::string& name) {
    return StartPlc(name, {"--model", "TN5", "--expect-image", image_, "--once"});
  }
  ProcessResult FinishPlc(const std::string& link) { return plcs_.at(link)->Finish(seconds(10)); }

  ProcessResult Cli(const std::vector<std::string>& ports, std::vector<std::string> extra) {
    std::vector<std::string> arguments{"--model", "TN5", "--image", image_};
    for (const std::string& p : ports) {
      arguments.push_back("--port");
      arguments.push_back(p);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunCli(arguments, seconds(90));
  }

  std::string image_;
  std::map<std::string, std::unique_ptr<ChildProcess>> plcs_;
};

TEST_F(ParallelRun, EveryPlcGetsTheImageByteForByte) {
  std::vector<std::string> ports;
  for (int i = 0; i < 4; ++i) ports.push_back(StartGoodPlc("plc" + std::to_string(i)));
  const std::string history = scratch_.Path("history.jsonl");
  const ProcessResult r = Cli(ports, {"--yes", "--history-file", history});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // One record per PLC, each under its own port, none lost to the others' appends.
  std::ifstream records(history);
  std::vector<std::string> lines;
  for (std::string line; std::getline(records, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), ports.size());
  for (const std::string& p : ports) {
    const auto mine = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find("\"port\":\"" + p + "\"") != std::string::npos &&
             l.find("\"success\":true") != std::string::npos;
    });
    EXPECT_EQ(mine, 1) << p;
  }
  std::string expected;
  for (const std::string& p : ports) expected += p + ": Firmware update is SUCCESSFUL\n";
  expected += "4 succeeded, 0 failed\n";
  EXPECT_EQ(r.out, expected);
  for (const std::string& p : ports) {
    // Without a terminal every progress line and prompt names its PLC.
    EXPECT_NE(r.err.find(p + ": Programming  100 %"), std::string::npos) << r.err;
    const ProcessResult sim = FinishPlc(p);
    EXPECT_EQ(sim.exitStatus, 0) << p << sim.err;
    EXPECT_NE(sim.out.find("received the image byte for byte: 12345 bytes"), std::string::npos)
        << p << sim.out << sim.err;
  }
  for (const std::string& line : Lines(r.err)) {
    if (line.starts_with("Updating ")) continue;
    const bool named = std::any_of(ports.begin(), ports.end(), [&](const std::string& p) {
      return line.starts_with(p + ": ");
    });
    EXPECT_TRUE(named) << "a line without its port: " << line;
  }
}

// A silent PLC and one of another model fail with their own messages; the two good ones are
// updated as if they were alone, long before the silent one's time-outs run out.
TEST_F(ParallelRun, FailingPlcsDoNotHoldUpTheOthers) {
  const std::string good1 = StartGoodPlc("good1");
  const std::string silent = StartPlc("silent", {"--model", "TN5", "--silent"});
  const std::string good2 = StartGoodPlc("good2");
  const std::string other = StartPlc("other", {"--model", "MR5-R-V2"});
  const ProcessResult r = Cli({good1, silent, good2, other}, {"--yes", "--json"});
  EXPECT_EQ(r.exitStatus, 1) << r.err;

  std::map<std::string, std::string> result;  // port -> its result object
  std::map<std::string, int> doneAt;          // port -> elapsedTime of its last status
  // The text after `key` up to `end`: {"port":"NAME",... and "elapsedTime":N.
  const auto field = [](const std::string& line, const std::string& key,
                        const std::string& end) -> std::optional<std::string> {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + key.size();
    const std::size_t to = line.find_first_of(end, from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::optional<std::string> port = lines[i].rfind(R"({"port":")", 0) == 0
                                                ? field(lines[i], R"({"port":")", "\"")
                                                : std::nullopt;
    ASSERT_TRUE(port) << "an object without its port: " << lines[i];
    if (lines[i].find(R"("event":"result")") != std::string::npos) result[*port] = lines[i];
    if (lines[i].find(R"("event":"status")") != std::string::npos) {
      if (const auto elapsed = field(lines[i], R"("elapsedTime":)", ",}")) {
        doneAt[*port] = std::stoi(*elapsed);
      }
    }
  }
  EXPECT_EQ(lines.back(), R"({"event":"summary","succeeded":2,"failed":2,"exitStatus":1})");
  for (const std::string& good : {good1, good2}) {
    EXPECT_NE(result[good].find(R"("result":"success")"), std::string::npos) << result[good];
    EXPECT_NE(result[good].find(R"("message":"Firmware update is SUCCESSFUL")"), std::string::npos);
    const ProcessResult sim = FinishPlc(good);
    EXPECT_EQ(sim.exitStatus, 0) << sim.err;
    EXPECT_NE(sim.out.find("received the image byte for byte: 12345 bytes"), std::string::npos);
    // Its counter stopped while the silent PLC's went on.
    EXPECT_LT(doneAt[good], doneAt[silent]) << r.out;
  }
  EXPECT_NE(result[silent].find(R"("message":"NO RESPONSE @ State 1")"), std::string::npos)
      << result[silent];
  EXPECT_NE(result[other].find(R"("message":"NO RESPONSE @ State 2")"), std::string::npos)
      << result[other];
  EXPECT_NE(result[other].find(R"("result":"failure")"), std::string::npos);
}

struct StopSignal {
  const char* name;
  int number;
};
void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }
class ParallelRunStopped : public ParallelRun, public ::testing::WithParamInterface<StopSignal> {};

// A signal in the middle of a parallel run stops every PLC still being updated: each says so
// under its port and leaves a record of its own as interrupted, with its own phase and the
// counters as they stood; a PLC whose update had ended before keeps its real outcome.
TEST_P(ParallelRunStopped, EveryPlcStillBeingUpdatedIsRecordedAsInterrupted) {
  const std::string name = GetParam().name;
  const int signal = GetParam().number;
  {
    std::ofstream out(image_, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 200'000; ++i) out.put(static_cast<char>((i * 7 + i / 300) & 0xFF));
  }
  const std::string a = StartPlc("a", {"--model", "TN5", "--pace"});
  const std::string b = StartPlc("b", {"--model", "TN5", "--pace"});
  const std::string other = StartPlc("other", {"--model", "MR5-R-V2"});
  const std::string history = scratch_.Path("history.jsonl");
  const std::string outPath = scratch_.Path("out.jsonl");
  std::vector<std::string> argv{kCli,     "--model",        "TN5",  "--image", image_, "--port",
                                a,        "--port",         b,      "--port",  other,  "--yes",
                                "--json", "--history-file", history};
  std::ofstream(outPath).close();  // the program's stdout, which the test reads as it grows
  SpawnOptions options;
  options.out = StdStream::File(outPath, O_WRONLY | O_TRUNC);
  ChildProcess cli(argv, options);
  const auto shown = [](const std::string& path, const std::string& part) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(part) != std::string::npos;
  };
  const std::string programming = R"(,"event":"status","phase":"Programming")";
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    // The results are printed at the end; the other model's ended update is in the history.
    ready = shown(outPath, R"({"port":")" + a + "\"" + programming) &&
            shown(outPath, R"({"port":")" + b + "\"" + programming) &&
            shown(history, R"("port":")" + other + "\"");
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(ready) << "the two TN5s never reached their transfer, or the other never ended";
  cli.Signal(signal);
  const ProcessResult r = cli.Finish(seconds(30));
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitStatus, 128 + signal) << r.err;
  std::ifstream in(outPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"event":"summary","succeeded":0,"failed":1,"interrupted":2,)"
                          R"("exitStatus":)" +
                              std::to_string(128 + signal) + "}");

  std::map<std::string, std::string> records;  // port -> its record
  std::ifstream stored(history);
  for (std::string line; std::getline(stored, line);) {
    const std::string key = R"("port":")";
    const std::size_t at = line.find(key);
    ASSERT_NE(at, std::string::npos) << line;
    const std::size_t from = at + key.size();
    records[line.substr(from, line.find('"', from) - from)] = line;
  }
  ASSERT_EQ(records.size(), 3u);
  for (const std::string& port : {a, b}) {
    EXPECT_NE(records[port].find(R"("message":"Update INTERRUPTED by )" + name +
                                 " while Programming ("),
              std::string::npos)
        << records[port];
    EXPECT_NE(records[port].find(R"("retries":0,"exchangeFailures":0,"interrupted":")" + name +
                                 R"(","phase":"Programming","progress":)"),
              std::string::npos)
        << records[port];
  }
  EXPECT_NE(records[other].find(R"("message":"NO RESPONSE @ State 2","success":false)"),
            std::string::npos)
      << records[other];
  EXPECT_EQ(records[other].find("interrupted"), std::string::npos) << records[other];
}

INSTANTIATE_TEST_SUITE_P(Signals, ParallelRunStopped,
                         ::testing::Values(StopSignal{"SIGINT", SIGINT},
                                           StopSignal{"SIGTERM", SIGTERM},
                                           StopSignal{"SIGHUP", SIGHUP}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ParallelRun, WithoutYesOnePromptAtATimeEachNamingItsPort) {
  // An MR5-R-V2 asks for a power cycle: two of them, answered in turn with Enter.
  const std::string ma = StartPlc("ma",
                                  {"--model", "MR5-R-V2", "--expect-image", image_, "--once"});
  const std::string mb = StartPlc("mb",
                                  {"--model", "MR5-R-V2", "--expect-image", image_, "--once"});
  std::vector<std::string> argv{kCli,     "--model", "MR5-R-V2", "--image", image_,
                                "--port", ma,        "--port",   mb};
  const ProcessResult r = RunProcess(argv, seconds(90), "\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const std::string prompt =
      ": Information: Please POWER OFF=>ON the PLC, and then press OK to continue";
  const auto first = r.err.find(prompt);
  ASSERT_NE(first, std::string::npos) << r.err;
  const auto second = r.err.find(prompt, first + 1);
  ASSERT_NE(second, std::string::npos) << r.err;
  // The second prompt is shown only after the first one's "Press Enter" was answered.
  const auto press = r.err.find("Press Enter to continue. ", first);
  EXPECT_LT(press, second) << r.err;
  EXPECT_EQ(r.err.find("Press Enter to continue. ", press + 1) > second, true) << r.err;
  EXPECT_NE(r.err.find(ma + prompt), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(mb + prompt), std::string::npos) << r.err;
}

// A re-plug can bring a USB PLC back under another device name; a link that follows it (as
// /dev/serial/by-path/... does) keeps working only when the port is opened again by its name
// after the prompt, not by what the name led to at the start.
TEST_F(ParallelRun, AUsbPortGivenByALinkIsOpenedAgainByThatNameAfterTheReplug) {
  const std::string before = StartPlc("before", {"--model", "BT600"});
  const std::string after = StartPlc("after", {"--model", "BT600", "--mode", "loader",
                                               "--expect-image", image_, "--once"});
  const std::string other = StartPlc("other",
                                     {"--model", "BT600", "--expect-image", image_, "--once"});
  const std::string byPath = scratch_.Path("by-path-usb-0:3:1.0");
  fs::create_symlink(fs::read_symlink(before), byPath);
  const std::string errPath = scratch_.Path("cli.err");
  std::ofstream(errPath).close();

  SpawnOptions spawn;
  spawn.err = StdStream::File(errPath, O_WRONLY | O_APPEND);
  ChildProcess cli({kCli, "--model", "BT600", "--yes", "--image", image_, "--port", byPath,
                    "--port", other},
                   spawn);
  ASSERT_TRUE(cli.Started());
  // The prompt is answered at once; the program then waits 5 s before it opens the port again.
  const std::string answered = byPath + ": (--yes: going on at once)";
  bool prompted = false;
  for (int i = 0; i < 300 && !prompted; ++i) {
    std::ifstream err(errPath);
    prompted = std::string(std::istreambuf_iterator<char>(err), {}).find(answered) !=
               std::string::npos;
    if (!prompted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(prompted);
  fs::remove(byPath);  // the device came back under another name; the link follows it
  fs::create_symlink(fs::read_symlink(after), byPath);

  const ProcessResult r = cli.Finish(seconds(90));
  std::ifstream errFile(errPath);
  const std::string err(std::istreambuf_iterator<char>(errFile), {});
  EXPECT_EQ(r.exitStatus, 0) << err;
  const std::string success = ": Firmware update is SUCCESSFUL!, please REPLUG the USB cable\n";
  EXPECT_EQ(r.out, byPath + success + other + success + "2 succeeded, 0 failed\n");
  const ProcessResult sim = FinishPlc(after);
  EXPECT_EQ(sim.exitStatus, 0) << sim.err;
  EXPECT_NE(sim.out.find("received the image byte for byte"), std::string::npos) << sim.out;
  EXPECT_EQ(FinishPlc(other).exitStatus, 0);
}

// One trace file cannot follow several links; it is refused before anything is sent.
TEST_F(ParallelRun, TraceWithSeveralPortsIsAUsageError) {
  const std::string a = StartPlc("a", {"--model", "TN5"});
  const std::string b = StartPlc("b", {"--model", "TN5"});
  const ProcessResult r = Cli({a, b}, {"--yes", "--trace", scratch_.Path("trace.txt")});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.err.find("give it with a single --port"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(scratch_.path() / "trace.txt"));
}

struct TwiceCase {
  const char* name;
  bool viaSymlink;  // the second name is a link to the first device
  std::string sentencePart;
};

void PrintTo(const TwiceCase& c, std::ostream* os) { *os << c.name; }

class PortTwice : public ParallelRun, public ::testing::WithParamInterface<TwiceCase> {};

TEST_P(PortTwice, IsAUsageError) {
  const std::string port = StartPlc("plc", {"--model", "TN5"});
  std::string second = port;
  if (GetParam().viaSymlink) {
    // The simulated PLC's path is a link to its terminal; another link to that terminal.
    second = scratch_.Path("alias");
    fs::create_symlink(fs::read_symlink(port), second);
  }
  const std::string good = StartPlc("good", {"--model", "TN5"});
  const ProcessResult r = Cli({good, port, second}, {"--yes"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.err.find(GetParam().sentencePart), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("name each PLC's port once"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PortTwice,
                         ::testing::Values(TwiceCase{"same_name", false, "is named twice"},
                                           TwiceCase{"two_names_one_device", true,
                                                     "are the same device"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace norvane::testing
