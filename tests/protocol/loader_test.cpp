// Loader operations on a scripted link in virtual time.
#include "protocol/loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using Kind = ScriptedLink::Event::Kind;
using std::chrono::milliseconds;

const Bytes kAck = {0x06};
const Bytes kEot = {0x04};

// Whatever profile is on the link when the frame goes out.
std::vector<TimeoutProfile> ProfilesAtWrites(const ScriptedLink& link) {
  std::vector<TimeoutProfile> profiles;
  // The replay starts from Standard, so a write ahead of the first SetTimeouts would be listed as
  // Standard too; a test must check separately that SetTimeouts comes first.
  TimeoutProfile current = TimeoutProfile::Standard;
  for (const auto& e : link.Events()) {
    if (e.kind == Kind::SetTimeouts) current = e.timeouts;
    if (e.kind == Kind::Write) profiles.push_back(current);
  }
  return profiles;
}

TEST(LoaderOperations, SetTheStandardTimeOutsBeforeTheFirstWriteAndGiveSixteenWhenSilent) {
  struct Case {
    const char* name;
    std::function<int(SharedState&, Link&)> run;
    Bytes command;
  } cases[] = {
      {"CheckID_B", [](SharedState& s, Link& l) { return int{CheckID_B(s, l)}; }, ToBytes("ID")},
      {"read_fu_version_B", [](SharedState& s, Link&) { return int{read_fu_version_B(s)}; },
       ToBytes("VERSION")},
      {"SendErase_B", [](SharedState& s, Link& l) { return int{SendErase_B(s, l)}; },
       ToBytes("ERASE")},
      {"SendUpdate", [](SharedState& s, Link& l) { return int{SendUpdate(s, l)}; },
       ToBytes("UPDATE")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    plc.state.fileLength = 4096;
    Set(plc.state.totalErrCounter, 1);
    EXPECT_EQ(c.run(plc.state, *plc.link), 16);
    ASSERT_FALSE(plc.link->Events().empty());
    EXPECT_EQ(plc.link->Events().front().kind, Kind::SetTimeouts);
    EXPECT_EQ(plc.link->Events().front().timeouts, TimeoutProfile::Standard);
    EXPECT_EQ(ProfilesAtWrites(*plc.link),
              std::vector<TimeoutProfile>(6, TimeoutProfile::Standard));
    EXPECT_EQ(plc.link->CountOf(Kind::ConfigureLine), 0u);
    EXPECT_EQ(plc.link->Writes(), std::vector<Bytes>(6, c.command));
    EXPECT_EQ(Get(plc.state.errCounter), 6);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 7);
    // Six time-outs, and before each of the five retries the wait for a late reply.
    EXPECT_EQ(plc.link->Now(), milliseconds(6 * 3000 + 5 * 7000));
  }
}

// Ten failures are survived here although six silent attempts end an exchange in the test above,
// so failed writes and refused replies do not add up to one limit of six. Each refused reply is
// one byte, the length UPDATE waits for; a second byte would be owed to no frame.
TEST(LoaderOperations, WriteFailuresAndUnacknowledgedRepliesShareTheRetryBudget) {
  Plc plc("TN5");
  // Five short writes, then five replies that are no ACK, then the ACK: eleven attempts.
  plc.link->Then(5, ScriptedLink::WriteFails(5))
      .Then(Answer({0x15}))
      .Then(ScriptedLink::Silence())
      .Then(Answer({0x16}))
      .Then(Answer({0x00}))
      .Then(Answer({'A'}))
      .Then(Answer(kAck));
  EXPECT_EQ(SendUpdate(plc.state, *plc.link), 0);
  EXPECT_EQ(plc.link->CountOf(Kind::Write), 11u);
  EXPECT_EQ(Get(plc.state.totalErrCounter), 10);
  EXPECT_EQ(Get(plc.state.errCounter), 0);
}

TEST(CheckID_B, IdRuleOfTheSelectedModel) {
  struct Case {
    const char* model;
    Bytes reply;
    bool accepted;
  } cases[] = {
      {"QIT-MR5-V2", {0x06, 0x20, 0x01}, true},  // bit 15 cleared over a COM port
      {"QIT-MR5-V2", {0x06, 0xA0, 0x01}, false},
      {"GB5-W", {0x06, 0x20, 0x03}, true},
      {"KW5-MOB", {0x06, 0x20, 0x06}, true},
      {"TN5", {0x06, 0x00, 0x0E}, true},
      {"HU-W", {0x06, 0xA0, 0x02}, true},  // over USB the full code
      {"HU-W", {0x06, 0x20, 0x02}, false},
      {"FYP-Z", {0x06, 0xA0, 0x0B}, true},
      {"MR5-R-V2", {0x06, 0x00, 0x0C}, true},
      {"MR5-R-V2", {0x06, 0x00, 0x0D}, true},
      {"MR5-KW5-V4", {0x06, 0x00, 0x0D}, true},
      {"MR5-R-V2", {0x06, 0x0C, 0x00}, false},
      {"40KW5-AIO", {0x06, 0x00, 0x0C}, false},  // code 0x000D: no family rule
      {"TN5", {0x15, 0x00, 0x0E}, false},        // no ACK
      {"TN5", {0x06, 0x00}, false},              // short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " case " << (&c - cases));
    Plc plc(c.model);
    plc.link->SetResponder([&](std::span<const std::uint8_t>) { return Answer(c.reply); });
    EXPECT_EQ(CheckID_B(plc.state, *plc.link), c.accepted ? 0 : 16);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), c.accepted ? 1u : 6u);
    EXPECT_EQ(Get(plc.state.totalErrCounter), c.accepted ? 0 : 6);
  }
}

// Both models get the wrong code 0x1234 twice, then a good one. MR5-R-V2 succeeds with errCounter
// still at 2, so after CheckID_B the result tells success from failure, not errCounter.
TEST(CheckID_B, OnlyTheFamilyRuleKeepsTheReadFailuresInErrCounter) {
  struct Case {
    const char* model;
    Bytes accepted;
    int errCounter;
  } cases[] = {{"MR5-R-V2", {0x06, 0x00, 0x0D}, 2}, {"QIT-MR5-V2", {0x06, 0x20, 0x01}, 0}};
  for (const auto& c : cases) {
    Plc plc(c.model);
    plc.link->Then(2, Answer({0x06, 0x12, 0x34})).Then(Answer(c.accepted));
    EXPECT_EQ(CheckID_B(plc.state, *plc.link), 0) << c.model;
    EXPECT_EQ(Get(plc.state.errCounter), c.errCounter) << c.model;
    EXPECT_EQ(Get(plc.state.totalErrCounter), 2) << c.model;
  }
}

// With the ACK as byte 0, the version is (byte 1 & 0x0F) << 4 | byte 2 >> 4: 0xF1, 0x2F gives
// 0x12, the outer digits being dropped.
TEST(read_fu_version_B, VersionFromTheLowDigitOfByteOneAndTheHighDigitOfByteTwo) {
  struct Case {
    Bytes reply;
    int result;
    int version;  // BT_fu_version afterwards; it starts at 0x77
  } cases[] = {
      {{0x06, 0x01, 0x23}, 0, 0x12},
      {{0x06, 0xF1, 0x2F}, 0, 0x12},
      {{0x06, 0x00, 0x90}, 0, 0x09},
      {{0x15, 0x01, 0x23}, 16, 0x77},  // never acknowledged: the old value stays
  };
  for (const auto& c : cases) {
    Plc plc("TN5");
    plc.state.BT_fu_version = 0x77;
    plc.link->SetResponder([&](std::span<const std::uint8_t>) { return Answer(c.reply); });
    EXPECT_EQ(read_fu_version_B(plc.state), c.result);
    EXPECT_EQ(plc.state.BT_fu_version, c.version);
  }
  // The link comes from the state here, not from a parameter, so a state without one must give the
  // same 16 as a silent loader.
  SharedState noLink;
  EXPECT_EQ(read_fu_version_B(noLink), 16);
}

// Runs SendErase_B against a loader that acknowledges everything; returns the writes.
std::vector<Bytes> EraseWrites(const char* model, std::uint32_t length, int* result = nullptr) {
  Plc plc(model);
  plc.state.fileLength = length;
  plc.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAck); });
  const int r = SendErase_B(plc.state, *plc.link);
  if (result) *result = r;
  EXPECT_EQ(Get(plc.state.flashStatus), kErasing);
  // This is also due when the image needs no step and there is no fraction of steps to work out.
  EXPECT_EQ(Get(plc.state.progress), 100);
  return plc.link->Writes();
}

TEST(SendErase_B, StepsByEraseClassThenOneClosingByte) {
  struct Case {
    const char* model;
    std::uint32_t length;
    std::size_t steps;
  } cases[] = {
      {"BT600", 2076672, 506}, {"BT600", 2072576, 505}, {"BT600", 2072577, 506},
      {"BT700", 8192, 1},      {"BT600", 4096, 0},      {"BT600", 100, 0},
      {"BT600", 0, 0},  // shorter than the reserved tail: nothing to erase
      {"HU", 32768, 3},        {"HU-W", 0, 1},          {"BT600-AIO", 4096, 2},
      {"BT600-AIO", 4097, 3},  {"PH6-AIO", 0, 0},       {"TN5", 4096, 3},
      {"QIT-MR5-V4", 2047, 1}, {"MR5-N", 262144, 3},    {"HU46", 131071, 1},
      {"KW5-MOB", 131072, 2},  {"40KW5-AIO", 0, 4},     {"40KW5-AIO", 12288, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " L=" << c.length);
    int result = -1;
    const auto writes = EraseWrites(c.model, c.length, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(writes.size(), c.steps + 1);
    for (std::size_t k = 0; k < c.steps; ++k) ASSERT_EQ(writes[k], ToBytes("ERASE")) << k;
    EXPECT_EQ(writes.back(), kEot);
  }
}

// Each ACK shows the steps finished before it, out of four: 0, 25, 50, then 75. The closing byte
// therefore goes out at 75, and 100 appears after that last write. The 42 set beforehand shows
// that progress is reset ahead of the first frame.
TEST(SendErase_B, ProgressRisesWithEachAcknowledgedStep) {
  Plc plc("40KW5-AIO");  // four steps
  std::vector<int> progressAtWrite;
  plc.link->SetResponder([&](std::span<const std::uint8_t>) {
    EXPECT_EQ(Get(plc.state.flashStatus), kErasing);
    progressAtWrite.push_back(Get(plc.state.progress));
    return Answer(kAck);
  });
  Set(plc.state.progress, 42);
  EXPECT_EQ(SendErase_B(plc.state, *plc.link), 0);
  EXPECT_EQ(progressAtWrite, (std::vector<int>{0, 0, 25, 50, 75}));
  EXPECT_EQ(Get(plc.state.progress), 100);
  EXPECT_EQ(Get(plc.state.errCounter), 0);
}

TEST(SendErase_B, A4KSectorStepIsNeverRepeatedButOtherModelsRetryIt) {
  struct Case {
    const char* model;
    std::uint32_t length;
    ScriptedLink::Answer failure;
    int result;
    std::size_t writes;
  } cases[] = {
      // BT600 with 12 KiB: two steps. The second step's ACK is lost.
      {"BT600", 12288, ScriptedLink::Silence(), 16, 2},
      {"BT600", 12288, Answer({0x15}), 16, 2},
      {"BT600", 12288, ScriptedLink::WriteFails(2), 16, 2},
      // TN5 with 2 KiB: two steps; the step is sent again and the erase goes on.
      {"TN5", 2048, ScriptedLink::Silence(), 0, 4},
      {"TN5", 2048, ScriptedLink::WriteFails(2), 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " case " << (&c - cases));
    Plc plc(c.model);
    plc.state.fileLength = c.length;
    plc.link->Then(Answer(kAck)).Then(c.failure);
    plc.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAck); });
    EXPECT_EQ(SendErase_B(plc.state, *plc.link), c.result);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), c.writes);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 1);
    if (c.result != 0) {
      EXPECT_EQ(Get(plc.state.errCounter), 1);
      EXPECT_EQ(Get(plc.state.progress), 0);                   // the first step's ACK showed 0 of 2
      EXPECT_EQ(plc.link->Writes().back(), ToBytes("ERASE"));  // no closing byte
    }
  }
}

// The single attempt of a BT600 step does not extend to the closing byte. Five lost ACKs take six
// writes and succeed on the sixth; six lost ones also stop at six writes, but with 16, hence
// min(lost + 1, 6).
TEST(SendErase_B, ClosingByteHasTheFullRetryBudgetOnEveryModel) {
  for (const char* model : {"BT600", "TN5"}) {
    for (int lost : {5, 6}) {
      SCOPED_TRACE(::testing::Message() << model << " with " << lost << " lost ACKs");
      Plc plc(model);
      plc.state.fileLength = 4096;  // BT600: no step; TN5: three
      plc.link->SetResponder([lost, eots = 0](std::span<const std::uint8_t> w) mutable {
        if (w.size() == 1 && w[0] == 0x04 && eots++ < lost) return ScriptedLink::Silence();
        return Answer(kAck);
      });
      EXPECT_EQ(SendErase_B(plc.state, *plc.link), lost == 6 ? 16 : 0);
      const auto writes = plc.link->Writes();
      EXPECT_EQ(std::count(writes.begin(), writes.end(), kEot), std::min(lost + 1, 6));
      EXPECT_EQ(Get(plc.state.errCounter), lost == 6 ? 6 : 0);
    }
  }
}

// The loader listens at the transfer line once it has acknowledged UPDATE, so the switch must
// follow the reading of the ACK and come before the first block. The NAK given first must not
// trigger it, which the single ConfigureLine shows.
TEST(SendUpdate, SwitchesEveryLinkToTheTransferProfileOnceAcknowledged) {
  for (const char* model : {"TN5", "BT600"}) {
    SCOPED_TRACE(model);
    Plc plc(model);
    plc.link->Then(Answer({0x15})).Then(Answer(kAck));
    EXPECT_EQ(SendUpdate(plc.state, *plc.link), 0);
    const auto& events = plc.link->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::ConfigureLine);  // after the ACK was read
    EXPECT_EQ(events.back().line, LineProfile::Transfer);
    EXPECT_EQ(plc.link->CountOf(Kind::ConfigureLine), 1u);
    EXPECT_EQ(Get(plc.state.errCounter), 0);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 1);
  }
}

}  // namespace
}  // namespace norvane::test
