// norvane-plcsim as a person or a script runs it: a separate process that prints its
// terminal's path, takes one update with --once, saves what it received and says by its exit
// status whether the host did everything right.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/firmware_image.h"
#include "link/posix/serial_link.h"
#include "protocol/app_mode.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "sim_test_support.h"
#include "tests/support/scratch_folder.h"

namespace norvane::sim {
namespace {

// Starts the simulator program through a shell pipe and plays the host against it from the test
// process, over the pseudo-terminal whose path the child prints first. The fixture writes the
// image to expect before the child starts and removes its files afterwards. Update() then reads
// the path, runs the loader steps in protocol order, reads the child's confirmation line and turns
// its end into an exit status. The tests hold that status against the confirmation, the saved
// image and the error output.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Yields an empty string at end of file, so a child that ends without printing looks like one that
// printed an empty line.
std::string ReadLine(FILE* f) {
  char buf[512];
  if (std::fgets(buf, sizeof buf, f) == nullptr) return {};
  std::string line(buf);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

class PlcsimProgram : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"plcsim"};

  void SetUp() override {
    expectFile = scratch_.Path("image.expected");
    saveFile = scratch_.Path("image.saved");
    errFile = scratch_.Path("plcsim.err");
    std::ofstream(expectFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
  }

  // Runs one loader-side update of TN5 against the program; returns its exit status.
  int Update(bool wrongLine) {
    // The pipe carries standard output only, so the shell sends standard error to a file.
    const std::string command = std::string(NORVANE_PLCSIM) +
                                " --model TN5 --mode loader --once --quiet --expect-image " +
                                expectFile + " --save-image " + saveFile + " 2>" + errFile;
    FILE* sim = popen(command.c_str(), "r");
    EXPECT_NE(sim, nullptr);
    if (sim == nullptr) return -1;
    const std::string path = ReadLine(sim);
    SharedState state;
    testing::SelectForTest(state, "TN5", image);
    EXPECT_TRUE(LoadFile(state));
    auto opened = OpenSerialPort(path, 1);
    EXPECT_TRUE(opened.link) << path << ": " << opened.reason;
    if (opened.link) {
      Link& link = *opened.link;
      EXPECT_EQ(ConfirmComm(state, link), BootloaderMode);
      if (wrongLine) link.ConfigureLine(LineProfile::Transfer);  // too early: before UPDATE
      EXPECT_EQ(CheckID_B(state, link), 0);
      EXPECT_EQ(SendErase_B(state, link), 0);
      EXPECT_EQ(SendUpdate(state, link), 0);
      EXPECT_EQ(SendFW(state, link), 0);
    }
    // Blocks until the child prints its verdict or ends; the host's end is still open, so the
    // verdict must not depend on its closing.
    confirmation = ReadLine(sim);
    opened.link.reset();
    // pclose waits for the child; one killed by a signal has no exit status and gives -1.
    const int status = pclose(sim);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::uint8_t> image = testing::TestImage(1000);
  std::string expectFile, saveFile, errFile, confirmation;
};

TEST_F(PlcsimProgram, ConfirmsACleanUpdateAndSavesTheImage) {
  EXPECT_EQ(Update(false), 0) << Slurp(errFile);
  EXPECT_EQ(confirmation,
            "norvane-plcsim: received the image byte for byte: 1000 bytes in 8 blocks");
  EXPECT_EQ(Slurp(saveFile), std::string(image.begin(), image.end()));
  EXPECT_EQ(Slurp(errFile), "");
}

// The PLC answers at the wrong baud rate all the same, so each host step still returns 0 and only
// the child's verdict shows the mistake.
TEST_F(PlcsimProgram, ReportsTheHostsMistakeAndExitsWithOne) {
  EXPECT_EQ(Update(true), 1);
  EXPECT_NE(confirmation.find("with violations"), std::string::npos) << confirmation;
  EXPECT_NE(Slurp(errFile).find("norvane-plcsim: violation: request 'loader-id' arrived at "
                                "115200 baud, 1 stop bit; expected 9600 baud, 1 stop bit"),
            std::string::npos)
      << Slurp(errFile);
}

}  // namespace
}  // namespace norvane::sim
