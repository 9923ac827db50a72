// The command line's progress, step by step: every 10 % step of each phase gets a line, and with
// --json every percent its status object, in order, also when a fast transfer passes several
// steps between two looks at the values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "cli/status_text.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/support/scratch_folder.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using cli::StatusSample;
using cli::StepLines;

std::vector<std::string> Texts(const std::vector<StatusSample>& lines) {
  std::vector<std::string> texts;
  for (const StatusSample& s : lines) texts.push_back(cli::StatusLine(s));
  return texts;
}

TEST(StepLines, EveryStepPassedSinceTheLastLookInOrder) {
  const StatusSample idle{kIdle, 0, 0, 0, 0};
  // clang-format off
  struct Case {
    const char* name;
    StatusSample last, now;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing changed", {kProgramming, 41, 0, 0, 3}, {kProgramming, 49, 0, 0, 4}, {}},
      {"the next step", {kProgramming, 41, 0, 0, 3}, {kProgramming, 50, 1, 2, 4},
       {"Programming  50 %  elapsed 4 s  retries 1 / 2"}},
      {"steps passed unseen, at their own value with the counters of now",
       {kProgramming, 5, 0, 0, 3}, {kProgramming, 32, 1, 1, 4},
       {"Programming  10 %  elapsed 4 s  retries 1 / 1",
        "Programming  20 %  elapsed 4 s  retries 1 / 1",
        "Programming  32 %  elapsed 4 s  retries 1 / 1"}},
      {"a phase seen first past its start", idle, {kErasing, 21, 0, 0, 2},
       {"Erasing  0 %  elapsed 2 s  retries 0 / 0", "Erasing  10 %  elapsed 2 s  retries 0 / 0",
        "Erasing  21 %  elapsed 2 s  retries 0 / 0"}},
      {"the end of the erase and the start of the transfer in one look",
       {kErasing, 80, 0, 0, 5}, {kProgramming, 12, 0, 0, 6},
       {"Erasing  90 %  elapsed 6 s  retries 0 / 0", "Erasing  100 %  elapsed 6 s  retries 0 / 0",
        "Programming  0 %  elapsed 6 s  retries 0 / 0",
        "Programming  12 %  elapsed 6 s  retries 0 / 0"}},
      {"the erase shown whole: the transfer starts at 0 %", {kErasing, 100, 0, 0, 5},
       {kProgramming, 3, 0, 0, 5}, {"Programming  3 %  elapsed 5 s  retries 0 / 0"}},
      {"the end of the transfer", {kProgramming, 100, 0, 0, 9}, {kIdle, 0, 0, 0, 0},
       {"Idle  0 %  elapsed 0 s  retries 0 / 0"}},
      {"a fall within the phase", {kProgramming, 60, 0, 0, 9}, {kProgramming, 20, 0, 0, 9},
       {"Programming  20 %  elapsed 9 s  retries 0 / 0"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(StepLines(c.last, c.now)), c.lines) << c.name;
  }
  // A whole erase between two looks still shows each of its steps once.
  const std::vector<std::string> erase = Texts(StepLines(idle, {kProgramming, 0, 0, 0, 1}));
  ASSERT_EQ(erase.size(), 12u);
  EXPECT_EQ(erase[0], "Erasing  0 %  elapsed 1 s  retries 0 / 0");
  EXPECT_EQ(erase[10], "Erasing  100 %  elapsed 1 s  retries 0 / 0");
  EXPECT_EQ(erase[11], "Programming  0 %  elapsed 1 s  retries 0 / 0");
}

// The percentages of the lines of `phase` in the order printed.
std::vector<int> Percentages(const std::string& err, const std::string& phase) {
  std::vector<int> percent;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(phase + "  ", 0) == 0) percent.push_back(std::stoi(line.substr(phase.size())));
  }
  return percent;
}

// A TN5 update of a 400,003-byte image against the simulated PLC without pacing, in its loader
// from the start, with `more` options; the simulated PLC must have received the image whole.
ProcessResult UnpacedUpdate(const std::string& label, const std::vector<std::string>& more) {
  const test::ScratchFolder scratch(label);
  const std::string imagePath = scratch.Path("image.bin");
  const std::string link = scratch.Path("plc");
  {
    std::ofstream image(imagePath, std::ios::binary);
    for (int i = 0; i < 400'003; ++i) image.put(static_cast<char>((i * 13 + i / 256) & 0xFF));
  }
  const auto plc = StartPlcsim(link, {"--model", "TN5", "--mode", "loader", "--expect-image",
                                      imagePath, "--once", "--quiet"});
  EXPECT_TRUE(fs::exists(link));
  std::vector<std::string> arguments{"--model", "TN5",     "--port", link,
                                     "--image", imagePath, "--yes"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const ProcessResult r = RunCli(arguments, std::chrono::seconds(120));
  const ProcessResult sim = plc->Finish(std::chrono::seconds(10));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(sim.exitStatus, 0) << sim.err;
  return r;
}

// Against the simulated PLC without pacing, a transfer passes several 10 % steps between two
// looks of the reporter; each step still has its line, in order, once.
TEST(ProgressLines, UnpacedUpdateShowsEveryTenPercentStepOfEachPhase) {
  const ProcessResult r = UnpacedUpdate("progress-lines", {});
  for (const std::string phase : {"Erasing", "Programming"}) {
    const std::vector<int> percent = Percentages(r.err, phase);
    std::vector<int> steps;
    for (int p : percent) steps.push_back(p / 10);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
        << phase << ": " << ::testing::PrintToString(percent) << "\n"
        << r.err;
  }
}

// The same update with --json: the status objects give every whole percent of each phase, in
// order, once: a consumer's bar moves as the window's does, with no jump at the start.
TEST(ProgressJson, UnpacedUpdateGivesEveryPercentOfEachPhase) {
  const ProcessResult r = UnpacedUpdate("progress-json", {"--json"});
  std::vector<int> every(101);
  std::iota(every.begin(), every.end(), 0);
  for (const std::string phase : {"Erasing", "Programming"}) {
    const std::string status = "\"phase\":\"" + phase + "\",\"progress\":";
    std::vector<int> percent;
    for (auto at = r.out.find(status); at != std::string::npos; at = r.out.find(status, at + 1)) {
      percent.push_back(std::stoi(r.out.substr(at + status.size(), 3)));
    }
    EXPECT_EQ(percent, every) << phase << "\n" << r.out;
  }
}

}  // namespace
}  // namespace norvane::testing
