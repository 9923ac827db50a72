// The fault rules a person writes on norvane-plcsim's command line.
#include "sim/plcsim_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace norvane::sim {
namespace {

using namespace std::chrono_literals;

// Exercises the simulator's command line from text to settings: single fault rules through
// ParseFaultRule, whole argument lists through ParsePlcsimOptions, then the default link path and
// the help text. Both parsers return whether the text was accepted and fill an object and an error
// string passed in by the caller. Refused input is tested beside accepted input, and the default
// path is checked by changing TMPDIR for the process and putting it back.
TEST(PlcsimFaultRule, ParsesRequestKindValueAndWindow) {
  struct Case {
    const char* text;
    Request request;
    FaultKind kind;
    // The window after '@': "@3+2" gives first 3 and count 2, "@100" leaves count at 1, and no
    // window means 1 and 1. A count of 0 is accepted, while a first of 0 is refused.
    int first, count;
  };
  const Case cases[] = {
      {"handshake:drop", Request::Handshake, FaultKind::Drop, 1, 1},
      {"block:drop@100", Request::Block, FaultKind::Drop, 100, 1},
      {"loader-erase:wrong-ack=16@3+2", Request::LoaderErase, FaultKind::WrongAck, 3, 2},
      {"app-id:exception=2/2@1+0", Request::AppId, FaultKind::Exception, 1, 0},
      {"end-of-transfer:late=5000", Request::EndOfTransfer, FaultKind::Late, 1, 1},
      {"update:hang-up-back", Request::Update, FaultKind::HangUp, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FaultRule rule;
    std::string error;
    ASSERT_TRUE(ParseFaultRule(c.text, rule, error)) << error;
    EXPECT_EQ(rule.request, c.request);
    EXPECT_EQ(rule.kind, c.kind);
    EXPECT_EQ(rule.first, c.first);
    EXPECT_EQ(rule.count, c.count);
  }
  FaultRule rule;
  std::string error;
  ASSERT_TRUE(ParseFaultRule("loader-erase:wrong-ack=16", rule, error));
  // The value is read as hex without a prefix: "16" is the byte 0x16, decimal 22.
  EXPECT_EQ(rule.ackByte, 0x16);
  ASSERT_TRUE(ParseFaultRule("app-id:exception=2/3", rule, error));
  EXPECT_EQ(rule.exceptionClass, 2);
  EXPECT_EQ(rule.exceptionCode, 3);
  ASSERT_TRUE(ParseFaultRule("handshake:garbage=ff00", rule, error));
  // Two hex digits make a byte, which is why the single digit in "garbage=f" is refused below.
  EXPECT_EQ(rule.garbage, (std::vector<std::uint8_t>{0xFF, 0x00}));
  ASSERT_TRUE(ParseFaultRule("handshake:split=4", rule, error));
  EXPECT_EQ(rule.delay, 4ms);
  ASSERT_TRUE(ParseFaultRule("update:hang-up", rule, error));
  // The plain form and "hang-up-back" share FaultKind::HangUp, so this flag has to tell them
  // apart.
  EXPECT_FALSE(rule.comesBack);
}

TEST(PlcsimFaultRule, RefusesWithASentenceThatSaysWhatToWrite) {
  // In order: no kind, unknown request, unknown kind, a missing value, a window starting at 0,
  // half a byte, and an exception class without its code.
  for (const char* text : {"handshake", "foo:drop", "handshake:bogus", "handshake:late",
                           "handshake:drop@0", "handshake:garbage=f", "app-id:exception=2"}) {
    SCOPED_TRACE(text);
    FaultRule rule;
    std::string error;
    EXPECT_FALSE(ParseFaultRule(text, rule, error));
    // The message must quote the rule as typed.
    EXPECT_NE(error.find(text), std::string::npos) << error;
  }
}

TEST(PlcsimOptions, BuildsTheConfiguration) {
  PlcsimOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlcsimOptions({"--model", "TN5", "--mode", "loader", "--loader-id", "0x2001",
                                  "--d1001", "41h", "--loader-version", "0x01,0x23", "--nak", "7:3",
                                  "--flash-error", "9", "--run-mode", "--image-length", "4097",
                                  "--once", "--pace"},
                                 o, error))
      << error;
  EXPECT_EQ(o.config.model, "TN5");
  EXPECT_EQ(o.config.startMode, PlcMode::Loader);
  EXPECT_EQ(o.config.loaderId, 0x2001);
  EXPECT_EQ(o.config.d1001, 0x41);
  EXPECT_EQ(o.config.versionByte2, 0x23);
  ASSERT_EQ(o.config.blockFaults.size(), 2u);
  EXPECT_EQ(o.config.blockFaults[0].naks, 3);
  EXPECT_TRUE(o.config.blockFaults[1].flashError);
  ASSERT_EQ(o.config.faults.size(), 1u);
  EXPECT_EQ(o.config.faults[0].exceptionClass, 1);
  EXPECT_EQ(o.config.imageLength, 4097u);
  EXPECT_TRUE(o.once && o.config.pace && o.lengthGiven);

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--model", "XYZ"},
                                              {"--mode", "run"},
                                              {"--d1001"},
                                              {"--app-id", "0x10000"},
                                              {"--bogus"},
                                              {"--loader-version"},
                                              {"--loader-version", "1"}}) {
    PlcsimOptions other;
    EXPECT_FALSE(ParsePlcsimOptions(bad, other, error)) << bad[0];
  }
}

TEST(PlcsimOptions, VersionIsTheProgramsAndTheLinkPathIsOptional) {
  PlcsimOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlcsimOptions({"--version", "--list-models"}, o, error)) << error;
  EXPECT_TRUE(o.version && o.listModels);

  // Without a path, whether last or before another option, --link takes the user's default.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--link"}, {"--link", "--once"}, {"--link", "-h"}}) {
    PlcsimOptions linked;
    ASSERT_TRUE(ParsePlcsimOptions(args, linked, error)) << error;
    EXPECT_EQ(linked.linkPath, DefaultLinkPath()) << args.back();
  }
  PlcsimOptions named;
  ASSERT_TRUE(ParsePlcsimOptions({"--link", "/somewhere/plc", "--once"}, named, error));
  EXPECT_EQ(named.linkPath, "/somewhere/plc");
  EXPECT_TRUE(named.once);
}

TEST(PlcsimOptions, ReplayTakesATraceAndAScaleOfItsDelays) {
  PlcsimOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlcsimOptions({"--replay", "field.txt", "--time-scale", "0.25"}, o, error))
      << error;
  EXPECT_EQ(o.replayPath, "field.txt");
  EXPECT_DOUBLE_EQ(o.timeScale, 0.25);
  PlcsimOptions plain;
  ASSERT_TRUE(ParsePlcsimOptions({"--replay=t.txt"}, plain, error)) << error;
  EXPECT_DOUBLE_EQ(plain.timeScale, 1.0);
  for (const char* scale : {"-1", "fast", "1e9", "0.5x", ""}) {
    PlcsimOptions other;
    EXPECT_FALSE(ParsePlcsimOptions({"--time-scale", scale}, other, error)) << scale;
    EXPECT_NE(error.find("write a factor from 0 to 1000"), std::string::npos) << error;
  }
}

TEST(PlcsimOptions, DefaultLinkIsTheUsersOwnInTheTemporaryDirectory) {
  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string savedValue = saved != nullptr ? saved : "";
  const std::string uid = std::to_string(getuid());
  setenv("TMPDIR", "/scratch/dir", 1);
  EXPECT_EQ(DefaultLinkPath(), "/scratch/dir/norvane-plc-" + uid);
  unsetenv("TMPDIR");
  EXPECT_EQ(DefaultLinkPath(), "/tmp/norvane-plc-" + uid);
  // An empty TMPDIR counts as unset and falls back to /tmp.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(DefaultLinkPath(), "/tmp/norvane-plc-" + uid);
  // Unset and empty are restored as different states, so later tests in this process see the
  // environment they started with.
  if (saved != nullptr) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(PlcsimOptions, HelpFitsEightyColumnsAndNamesEveryRequest) {
  const std::string help = PlcsimHelp("BT600");
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    start = end + 1;
  }
  for (int i = 0; i < kRequestKinds; ++i) {
    const std::string name(RequestName(static_cast<Request>(i)));
    const char after = i + 1 < kRequestKinds ? ',' : '.';  // the list ends a sentence
    EXPECT_NE(help.find(" " + name + after), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace norvane::sim
