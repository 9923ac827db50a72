// The command line and the simulated PLC as separate programs on a real pseudo-terminal, in
// real time: acknowledgements that once were credited to a later frame, so that the command
// line reported success over a PLC that had refused its last block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;


struct Case {
  const char* name;
  int imageLength;
  std::vector<std::string> faults;  // the simulated PLC's fault options
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FalseSuccessCli : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("norvane-false-success-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

TEST_P(FalseSuccessCli, EndsSuccessfulOnlyWithTheWholeImageInThePlc) {
  const Case& c = GetParam();
  const std::string image = Path("image.bin");
  {
    std::ofstream out(image, std::ios::binary);
    for (int i = 0; i < c.imageLength; ++i) out.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
  }
  std::vector<std::string> plcArgs{"--pace", "--model", "TN5", "--expect-image", image, "--once"};
  plcArgs.insert(plcArgs.end(), c.faults.begin(), c.faults.end());
  const auto plc = StartPlcsim(Path("plc"), plcArgs);
  ASSERT_TRUE(fs::exists(Path("plc")));

  const ProcessResult r =
      RunCli({"--model", "TN5", "--port", Path("plc"), "--image", image, "--yes"}, seconds(120));
  const ProcessResult sim = plc->Finish(seconds(10));
  // The faults are all recoverable: the run must end with the image in the PLC. Were a
  // success reported over an incomplete flash, the simulated PLC would name what is missing.
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(LastLine(r.out), "Firmware update is SUCCESSFUL") << r.err;
  EXPECT_EQ(sim.exitStatus, 0) << sim.out << sim.err;
  EXPECT_NE(sim.out.find("received the image byte for byte"), std::string::npos)
      << sim.out << sim.err;
}

INSTANTIATE_TEST_SUITE_P(
    Acknowledgements, FalseSuccessCli,
    ::testing::Values(
        // The reply to block 5 half a second after the time-out, and the last of 313 blocks
        // refused once.
        Case{"LateBlockReplyThenTheLastBlockRefused", 40000,
             {"--fault", "block:late=3500@5+1", "--nak", "312:1"}},
        // A stray 0x06 just before the NAK of the last of 33 blocks.
        Case{"StrayAckBeforeTheNakOfTheLastBlock", 4097,
             {"--fault", "block:garbage=06@33", "--nak", "32:1"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace norvane::testing
