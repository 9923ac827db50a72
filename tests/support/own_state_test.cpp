// Where a test program keeps its state: CTest starts it in the suite's home (HOME and
// XDG_STATE_HOME there, tests/suite_home.cmake), and the program then takes state folders of its
// own (own_state.cpp), so that neither the user's history nor the suite's is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(OwnState, AFolderOfItsOwnInsideTheSuitesHome) {
  const std::string home = Variable("HOME");
  const std::string own = Variable("NORVANE_TEST_OWN_FOLDER");
  EXPECT_NE(home.find("/suite-home/home"), std::string::npos) << "HOME=" << home;
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(Variable("XDG_STATE_HOME"), own + "/state");
  EXPECT_EQ(Variable("XDG_STATE_HOME").find("/suite-home/"), std::string::npos);
}

}  // namespace
