// norvane-fwupdate-cli run as a separate process: what it prints on stdout and stderr and its
// exit status, for a failure as JSON, a usage error as JSON, the listings and a success against
// norvane-plcsim. Bad options, images and ports are one table in tests/faults/bad_input_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/support/json_check.h"
#include "tests/support/scratch_folder.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A scratch folder with a file that is no serial port and an image too large for 40KW5-AIO.
class CliFiles : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"cli-test"};

  void SetUp() override {
    std::ofstream(Path("plain-file"), std::ios::binary) << "not a serial port";
    std::ofstream big(Path("big.bin"), std::ios::binary);
    big << std::string(0x3001, '\x5A');  // one byte over the 40KW5-AIO's 12 KiB
  }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
};

ProcessResult Cli(const std::vector<std::string>& args) { return RunCli(args, seconds(20)); }

TEST_F(CliFiles, FailureAsJson) {
  const ProcessResult r = Cli({"--json", "--model", "40KW5-AIO", "--port", Path("plain-file"),
                               "--image", Path("big.bin")});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(LastLine(r.out), R"j({"event":"result","result":"failure","exitStatus":1,)j"
                             R"j("message":"The file size EXCEEDS the MAXIMUM size (4 * 1024)",)j"
                             R"j("caption":"ERROR","icon":"error"})j");
  // Every line on stdout is one object.
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = r.out.substr(start, end - start);
    EXPECT_TRUE(IsJsonObject(line)) << line;
    start = end + 1;
  }
}

TEST(CliJson, UsageErrorEndsWithAResultObject) {
  const ProcessResult r = Cli({"--json", "--model", "BT601"});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.out.rfind(R"({"event":"result","result":"usage-error","exitStatus":2,"message":)", 0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("BT601"), std::string::npos);
}

// One real-time run: the power-cycle prompt answered with Enter, the 2 s wait, the reopen of the
// same port, and the image compared byte for byte by the simulated PLC.
TEST_F(CliFiles, UpdatesTheSimulatedPlcAndEndsWithTheSuccessLine) {
  const std::string imagePath = Path("image.bin");
  {
    std::ofstream image(imagePath, std::ios::binary);
    for (int i = 0; i < 30'001; ++i) image.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
  }
  const auto plc = StartPlcsim(Path("plc"),
                               {"--model", "MR5-R-V2", "--expect-image", imagePath, "--once"});
  ASSERT_TRUE(fs::exists(Path("plc")));

  const ProcessResult r = RunCli(
      {"--model", "MR5-R-V2", "--port", Path("plc"), "--image", imagePath}, seconds(60), "\n");
  const ProcessResult sim = plc->Finish(seconds(10));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "Firmware update is SUCCESSFUL\n");
  EXPECT_NE(r.err.find("Please POWER OFF=>ON the PLC, and then press OK to continue"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Programming  100 %"), std::string::npos) << r.err;
  EXPECT_EQ(sim.exitStatus, 0) << sim.err;
  EXPECT_NE(sim.out.find("received the image byte for byte: 30001 bytes"), std::string::npos)
      << sim.out << sim.err;
}

TEST(CliListings, ModelsWithIdCodeAndLinkType) {
  const ProcessResult r = Cli({"--list-models"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.out.find("BT600           0x3010  USB\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TN5             0x000E  COM\n"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 32);

  // The simulated PLC lists the same models in the same order, its first column.
  const ProcessResult sim = RunProcess({NORVANE_PLCSIM_PATH, "--list-models"}, seconds(20));
  EXPECT_EQ(sim.exitStatus, 0);
  std::string names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) names += line.substr(0, line.find(' ')) + "\n";
  EXPECT_EQ(sim.out, names);
}

// Both programs a person types: -h is --help, every help line fits 80 columns, and --version
// prints the program's name and the one version they share.
TEST(CliHelp, ShortOptionNarrowTextAndTheProgramsVersion) {
  std::string versions[2];
  int i = 0;
  for (const std::string program : {NORVANE_CLI_PATH, NORVANE_PLCSIM_PATH}) {
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    const ProcessResult help = RunProcess({program, "--help"}, seconds(20));
    const ProcessResult shortHelp = RunProcess({program, "-h"}, seconds(20));
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(shortHelp.exitStatus, 0);
    EXPECT_EQ(shortHelp.out, help.out);
    EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0u) << help.out;
    std::size_t start = 0, lines = 0;
    for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
      ++lines;
    }
    EXPECT_GT(lines, 20u);

    const ProcessResult version = RunProcess({program, "--version"}, seconds(20));
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    const std::string first = version.out.substr(0, version.out.find('\n'));
    ASSERT_EQ(first.rfind(name + " ", 0), 0u) << version.out;
    versions[i++] = first.substr(name.size() + 1);
  }
  EXPECT_EQ(versions[0], versions[1]);
  EXPECT_FALSE(versions[0].empty());
}

// --version --json is one object with what the text gives (the runner checks it against its
// schema), the image's SHA-256 the same.
TEST(CliHelp, VersionAsJson) {
  const ProcessResult text = Cli({"--version"});
  const ProcessResult json = Cli({"--version", "--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;
  const std::string key = "embedded image SHA-256: ";
  const auto at = text.out.find(key);
  ASSERT_NE(at, std::string::npos) << text.out;
  const std::string sha = text.out.substr(at + key.size(), 64);
  EXPECT_NE(json.out.find("\"event\":\"version\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"imageSha256\":\"" + sha + "\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace norvane::testing
