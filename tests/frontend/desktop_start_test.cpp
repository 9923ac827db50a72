// The one order both desktop programs check their command line in before the window opens: the
// same bad command line gets the same first refusal from either.
#include "frontend/desktop_start.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace norvane::frontend {
namespace {

namespace fs = std::filesystem;

TEST(DesktopStart, TheSupportOptionsAreJudgedBeforeTheWindowsOwn) {
  SupportOptions support;
  support.error = "the support options' refusal";
  EXPECT_EQ(DesktopOptionsError(support, "the window's refusal"), support.error);
  EXPECT_EQ(DesktopOptionsError(support, ""), support.error);
  support.error.clear();
  EXPECT_EQ(DesktopOptionsError(support, "the window's refusal"), "the window's refusal");
  EXPECT_EQ(DesktopOptionsError(support, ""), "");
}

class DesktopFilesTest : public ::testing::Test {
 protected:
  test::ScratchFolder scratch_{"desktop-start"};

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
};

TEST_F(DesktopFilesTest, TwoNamesForOneFileAreRefusedBeforeTheTraceIsOpened) {
  SupportOptions support;
  support.trace = Path("one.txt");
  support.historyFile = Path("one.txt");
  const DesktopFiles files = OpenDesktopFiles(support, std::nullopt);
  EXPECT_FALSE(files.error.empty());
  EXPECT_FALSE(files.trace);
  EXPECT_FALSE(fs::exists(Path("one.txt"))) << "the history was emptied by the trace";
}

TEST_F(DesktopFilesTest, ATraceThatCannotBeWrittenIsRefusedAndOneThatCanIsOpened) {
  SupportOptions support;
  support.historyFile = Path("history.jsonl");
  fs::create_directories(Path("folder"));
  support.trace = Path("folder");
  DesktopFiles refused = OpenDesktopFiles(support, std::nullopt);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_FALSE(refused.trace);

  support.trace = Path("trace.txt");
  DesktopFiles opened = OpenDesktopFiles(support, std::string("ttyUSB0"));
  EXPECT_EQ(opened.error, "");
  ASSERT_TRUE(opened.trace);
  EXPECT_TRUE(fs::exists(Path("trace.txt")));
  opened.trace->Close();
}

}  // namespace
}  // namespace norvane::frontend
