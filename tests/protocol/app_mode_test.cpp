// Application-mode operations under the exchange retry rule, on a scripted link in virtual time.
#include "protocol/app_mode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/app_frames.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using Kind = ScriptedLink::Event::Kind;
using std::chrono::milliseconds;

Bytes Frame(std::string_view text) { return ToBytes(text); }

// A full-length reply whose LRC no longer matches.
Bytes WithBadLrc(Bytes reply) {
  // A reply ends in two LRC digits, CR and LF, so the third byte from the end is the last LRC
  // digit. Swapping it for another digit keeps the length and the format, and only the LRC check
  // can refuse the reply. The reply needs at least three bytes.
  char& last = reinterpret_cast<char&>(reply[reply.size() - 3]);
  last = last == '0' ? '1' : '0';
  return reply;
}

// The reply is taken by value, so the caller's copy keeps its full length. A length above the
// reply's size would pad it with zero bytes instead of cutting it.
Bytes Truncated(Bytes reply, std::size_t length) {
  reply.resize(length);
  return reply;
}

// Each operation that runs one exchange, with what it sends, a reply it accepts, and what it
// leaves behind.
struct Operation {
  std::string name;
  std::string model;
  std::string_view request;
  Bytes goodReply;
  int successResult;
  // What the operation returns once its attempts are used up in silence: 24 where the result is a
  // status code, 0 where it is a value read from the PLC.
  int exhaustedResult;
  bool successKeepsReadFailures;  // errCounter = r after success, else 0
  // Each entry casts its result to int, so operations with different return types fit one table.
  std::function<int(SharedState&, Link&)> run;
};

// One row per operation, which the retry tests below run through the same scripts. The two AIO
// rows for ConfirmComm and CheckID_A expect the 0x5B frames, the TN5 and HU rows the 0x59 ones. A
// new operation that follows the same retry rule is covered by adding its row here.
std::vector<Operation> Operations() {
  return {
      {"ConfirmComm", "TN5", kTarget59Frames.handshake, Reply64(5), 5, 24, false,
       [](SharedState& s, Link& l) { return int{ConfirmComm(s, l)}; }},
      {"ConfirmComm_AIO", "KW6-AIO", kTarget5BFrames.handshake, Reply64(6), 6, 24, false,
       [](SharedState& s, Link& l) { return int{ConfirmComm(s, l)}; }},
      {"CheckID_A", "HU", kTarget59Frames.checkId, Reply64(6, 0x00, 0x15), 0, 24, true,
       [](SharedState& s, Link& l) { return int{CheckID_A(s, l)}; }},
      {"CheckID_A_AIO", "40KW5-AIO", kTarget5BFrames.checkId, Reply64(6, 0x00, 0x0D), 0, 24, true,
       [](SharedState& s, Link& l) { return int{CheckID_A(s, l)}; }},
      {"READ_D1386", "TN5", kReadD1386Frame, Reply03(0x4138), 0x4138, 0, true,
       [](SharedState& s, Link& l) { return int{READ_D1386(s, l)}; }},
      {"READ_D1001", "TN5", kReadD1001Frame, Reply03(0xBEEF), 0xBEEF, 0, true,
       [](SharedState& s, Link& l) { return int{READ_D1001(s, l)}; }},
      {"READ_D1148", "TN5", kReadD1148Frame, Reply03(0x0102), 0x0102, 0, true,
       [](SharedState& s, Link& l) { return int{READ_D1148(s, l)}; }},
      // The version request carries target byte 0x59 on an AIO model too, and any status is
      // the version, the exception status included.
      {"read_fu_version_A", "BT600-AIO", kFuVersionFrame, Reply64(0x15), 0x15, 0, true,
       [](SharedState& s, Link&) { return int{read_fu_version_A(s)}; }},
      {"SendErase_A", "TN5", kTarget59Frames.erase, Reply64(6), 0, 24, false,
       [](SharedState& s, Link& l) { return int{SendErase_A(s, l)}; }},
  };
}

TEST(ExchangeRetryRule, SilentPlcIsAskedSixTimesInEighteenVirtualSeconds) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    Plc plc(op.model);
    // Starting from 10 shows that totalErrCounter is added to and not reset: six failed reads
    // bring it to 16, while errCounter ends at 6.
    Set(plc.state.totalErrCounter, 10);
    EXPECT_EQ(op.run(plc.state, *plc.link), op.exhaustedResult);
    EXPECT_EQ(plc.link->Writes(), std::vector<Bytes>(6, Frame(op.request)));
    EXPECT_EQ(plc.link->CountOf(Kind::Read), 6u);
    EXPECT_EQ(Get(plc.state.errCounter), 6);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 16);
    // The time is the link's virtual clock: six reads that each wait out 3000 ms. A pause between
    // attempts on that clock would show up here.
    EXPECT_EQ(plc.link->Now(), milliseconds(6 * 3000));
  }
}

// Write failures and read failures are counted apart, and either kind ends the operation at six.
// Five failed writes therefore leave all six read attempts still to come, 5 + 6 = 11.
TEST(ExchangeRetryRule, FiveWriteFailuresThenSixReadFailuresMakeElevenAttempts) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    Plc plc(op.model);
    // Each of these writes stops after 3 bytes and costs a full write time-out. When the five
    // answers are used up the link stays silent, so the reads fail too.
    plc.link->Then(5, ScriptedLink::WriteFails(3));
    EXPECT_EQ(op.run(plc.state, *plc.link), op.exhaustedResult);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), 11u);
    EXPECT_EQ(plc.link->CountOf(Kind::Read), 6u);
    // errCounter holds the count of the kind that failed last, here the six reads, while
    // totalErrCounter has both kinds.
    EXPECT_EQ(Get(plc.state.errCounter), 6);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 11);
    EXPECT_EQ(plc.link->Now(), milliseconds(11 * 3000));
    EXPECT_LE(plc.link->LongestWait(), milliseconds(3000));
  }
}

TEST(ExchangeRetryRule, SixWriteFailuresEndWithoutAnyRead) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    Plc plc(op.model);
    plc.link->Then(6, ScriptedLink::WriteFails());
    EXPECT_EQ(op.run(plc.state, *plc.link), op.exhaustedResult);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), 6u);
    // A read follows only a request that went out whole, so a reply is never awaited for a frame
    // cut short.
    EXPECT_EQ(plc.link->CountOf(Kind::Read), 0u);
    EXPECT_EQ(Get(plc.state.errCounter), 6);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 6);
  }
}

TEST(ExchangeRetryRule, SuccessAfterReadFailuresLeavesEachOperationsErrCounter) {
  for (const Operation& op : Operations()) {
    // Five is the highest number of failed reads that still leaves an attempt, since the sixth
    // failure would end the operation.
    for (int failures : {0, 2, 5}) {
      SCOPED_TRACE(op.name + " after " + std::to_string(failures) + " failed reads");
      Plc plc(op.model);
      // Three ways for a read to fail: nothing comes, the LRC is wrong, or the reply is too short.
      // They are taken in turn, so five failures run as silence, bad LRC, short, silence, bad LRC.
      const ScriptedLink::Answer kinds[] = {
          ScriptedLink::Silence(),
          Answer(WithBadLrc(op.goodReply)),
          Answer(Truncated(op.goodReply, 10)),
      };
      for (int i = 0; i < failures; ++i) plc.link->Then(kinds[i % 3]);
      plc.link->Then(Answer(op.goodReply));
      EXPECT_EQ(op.run(plc.state, *plc.link), op.successResult);
      EXPECT_EQ(Get(plc.state.errCounter), op.successKeepsReadFailures ? failures : 0);
      EXPECT_EQ(Get(plc.state.totalErrCounter), failures);
      const auto writes = plc.link->Writes();
      // At least, not exactly, because SendErase_A sends one more frame after its accepted reply.
      // The check also guards the indexing below.
      ASSERT_GE(writes.size(), static_cast<std::size_t>(failures + 1));
      for (int i = 0; i <= failures; ++i) EXPECT_EQ(writes[i], Frame(op.request));
    }
  }
}

TEST(ExchangeRetryRule, ErrCounterShowsTheKindThatFailedLast) {
  Plc plc("HU");
  std::vector<int> atWrite;
  const ScriptedLink::Answer answers[] = {ScriptedLink::Silence(), ScriptedLink::Silence(),
                                          ScriptedLink::WriteFails(),
                                          Answer(Reply64(6, 0x00, 0x15))};
  std::size_t next = 0;
  // The responder runs during the write, so each sample shows errCounter as the previous attempt
  // left it. The list must hold an answer for each write the operation makes, here four.
  plc.link->SetResponder([&](std::span<const std::uint8_t>) {
    atWrite.push_back(Get(plc.state.errCounter));
    return answers[next++];
  });
  EXPECT_EQ(CheckID_A(plc.state, *plc.link), 0);
  // Two read failures, a write failure (w = 1), then the accepted reply after r = 2.
  EXPECT_EQ(atWrite, (std::vector<int>{0, 1, 2, 1}));
  // The accepted reply puts the read failure count back: errCounter goes from 1, left by the
  // failed write, to 2. The total counts all three failures.
  EXPECT_EQ(Get(plc.state.errCounter), 2);
  EXPECT_EQ(Get(plc.state.totalErrCounter), 3);
}

// Input is not discarded between attempts. If it were, the second read would lose the tail and the
// recorded reads would differ.
TEST(ExchangeRetryRule, BytesAfterAShortReadStayForTheNextAttempt) {
  Plc plc("TN5");
  const Bytes reply = Reply64(5);
  // The 19-byte reply is split into 10 and 9 bytes, so neither part passes for a full reply.
  const Bytes head(reply.begin(), reply.begin() + 10), tail(reply.begin() + 10, reply.end());
  // The tail arrives 1000 ms after the first write, when the first read has already returned with
  // the head. The second request gets no answer of its own, so its read picks up the tail and
  // fails as well; only the third attempt has a whole reply.
  plc.link->Then({ScriptedLink::kWholeWrite, {{milliseconds(0), head}, {milliseconds(1000), tail}}})
      .Then(ScriptedLink::Silence())
      .Then(Answer(reply));
  EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 5);
  std::vector<Bytes> reads;
  for (const auto& e : plc.link->Events()) {
    if (e.kind == Kind::Read) reads.push_back(e.bytes);
  }
  // The first read returns what was waiting; the second, after a new request, gets the tail.
  EXPECT_EQ(reads, (std::vector<Bytes>{head, tail, reply}));
  EXPECT_EQ(Get(plc.state.totalErrCounter), 2);
  EXPECT_EQ(Get(plc.state.errCounter), 0);
}

// Six identical replies to ConfirmComm, CheckID_A and SendErase_A give the derived code.
TEST(ExhaustedResult, DerivedFromStatusClassAndCodeOfTheLastReply) {
  // Only status 0x15 leads to the class and code; with 0x07 or 0x00 the result is 24 whatever
  // follows. Class 1 gives 22 from ConfirmComm and 23 from the other two, class 2 goes by the
  // code, and classes 0 and 3 give 23. A class 2 code that means nothing special to an operation
  // gives 21: code 1 is 17 for ConfirmComm but 21 for CheckID_A and SendErase_A.
  struct Row {
    std::uint8_t status, exceptionClass, code;
    int confirm, checkId, erase;
  } rows[] = {
      {0x15, 1, 0, 22, 23, 23}, {0x15, 1, 9, 22, 23, 23}, {0x15, 2, 1, 17, 21, 21},
      {0x15, 2, 2, 18, 18, 21}, {0x15, 2, 3, 21, 19, 19}, {0x15, 2, 4, 21, 21, 20},
      {0x15, 2, 7, 21, 21, 21}, {0x15, 2, 0, 21, 21, 21}, {0x15, 3, 0, 23, 23, 23},
      {0x15, 0, 1, 23, 23, 23}, {0x07, 2, 1, 24, 24, 24}, {0x00, 1, 0, 24, 24, 24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "status " << int{row.status} << " class "
                                      << int{row.exceptionClass} << " code " << int{row.code});
    const Bytes reply = Reply64(row.status, row.exceptionClass, row.code);
    const std::pair<int, std::function<int(SharedState&, Link&)>> ops[] = {
        {row.confirm, [](SharedState& s, Link& l) { return int{ConfirmComm(s, l)}; }},
        {row.checkId, [](SharedState& s, Link& l) { return int{CheckID_A(s, l)}; }},
        {row.erase, [](SharedState& s, Link& l) { return int{SendErase_A(s, l)}; }},
    };
    for (const auto& [expected, run] : ops) {
      // A new Plc for each operation, so that no counter or recorded write of the one before it is
      // carried over.
      Plc plc("MR5-KW5-V2");
      plc.link->SetResponder([&](std::span<const std::uint8_t>) { return Answer(reply); });
      EXPECT_EQ(run(plc.state, *plc.link), expected);
      // The replies are well formed, yet none is accepted, so each counts as a failed read and the
      // request is sent again until the sixth.
      EXPECT_EQ(plc.link->CountOf(Kind::Write), 6u);
    }
  }
}

TEST(ExhaustedResult, OnlyTheSixthReadCounts) {
  {  // Five run-mode replies, then silence: nothing usable in the last reply.
    Plc plc("TN5");
    // Had a run-mode reply been kept from an earlier attempt, the result would be 22. The silent
    // sixth read leaves 24.
    plc.link->Then(5, Answer(Reply64(0x15, 1, 0)));
    EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 24);
  }
  {  // Five silent reads, then an exception reply.
    Plc plc("TN5");
    plc.link->Then(5, ScriptedLink::Silence()).Then(Answer(Reply64(0x15, 2, 1)));
    EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 17);
  }
  {  // Five write failures do not touch the buffer: the sixth read decides.
    Plc plc("TN5");
    // The queued failures are used first and the responder answers from then on, so the two
    // scripts run one after the other: five writes that fail and six that are answered, 11 in all.
    plc.link->Then(5, ScriptedLink::WriteFails());
    plc.link->SetResponder([](std::span<const std::uint8_t>) {
      return Answer(Reply64(0x15, 2, 2));
    });
    EXPECT_EQ(CheckID_A(plc.state, *plc.link), 18);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), 11u);
  }
  {  // A short reply is not decoded: its raw bytes at positions 5 to 7 are what is judged.
    Plc plc("TN5");
    // Eight bytes, far short of a full reply. Positions 5, 6 and 7 hold 0x15, 0x02 and 0x01, which
    // are read as status, class and code and give 17, as in the table above.
    const Bytes raw = {':', '0', '0', '6', '4', 0x15, 0x02, 0x01};
    plc.link->SetResponder([&](std::span<const std::uint8_t>) { return Answer(raw); });
    EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 17);
  }
}

TEST(ConfirmComm, ReturnsTheModeOfAValidHandshakeReply) {
  struct Case {
    const char* reply;
    int mode;
  } cases[] = {{":006401590500003D\r\n", 5}, {":006401590600003C\r\n", 6}};
  // The LRC makes the sum of the bytes come to 0x100: 0x64 + 0x01 + 0x59 + 0x05 is 0xC3, and 0xC3
  // + 0x3D is 0x100. The fourth byte after the colon, 05 or 06, is the mode returned.
  for (const auto& c : cases) {
    Plc plc("TN5");
    // Starting at 3 shows that success sets errCounter to 0, where a counter left alone would keep
    // the 3.
    Set(plc.state.errCounter, 3);
    plc.link->Then(Answer(ToBytes(c.reply)));
    EXPECT_EQ(ConfirmComm(plc.state, *plc.link), c.mode) << c.reply;
    EXPECT_EQ(Get(plc.state.errCounter), 0);
  }
}

// Which line and time-out profiles each operation puts on the link, all before its first write.
TEST(LinkProfiles, EachOperationSetsItsProfilesBeforeItsFirstWrite) {
  using Ev = std::pair<Kind, int>;  // kind and the profile as a number
  const Ev appLine = {Kind::ConfigureLine, int(LineProfile::Application)};
  const Ev wakeUp = {Kind::SetTimeouts, int(TimeoutProfile::WakeUp)};
  const Ev standard = {Kind::SetTimeouts, int(TimeoutProfile::Standard)};
  // The BT600 and HU rows expect no line profile at all, only the time-outs, while TN5 gets a line
  // profile from DummyComm and ConfirmComm alone. The other operations rely on the line as it
  // already stands.
  struct Case {
    const char* name;
    const char* model;
    std::function<void(SharedState&, Link&)> run;
    std::vector<Ev> settings;
  } cases[] = {
      {"DummyComm", "TN5", [](SharedState& s, Link& l) { DummyComm(s, l); }, {appLine, wakeUp}},
      {"DummyComm USB", "BT600", [](SharedState& s, Link& l) { DummyComm(s, l); }, {wakeUp}},
      {"ConfirmComm",
       "TN5",
       [](SharedState& s, Link& l) { ConfirmComm(s, l); },
       {appLine, standard}},
      {"ConfirmComm USB", "HU", [](SharedState& s, Link& l) { ConfirmComm(s, l); }, {standard}},
      {"CheckID_A", "TN5", [](SharedState& s, Link& l) { CheckID_A(s, l); }, {standard}},
      {"READ_D1386", "TN5", [](SharedState& s, Link& l) { READ_D1386(s, l); }, {standard}},
      {"READ_D1001", "TN5", [](SharedState& s, Link& l) { READ_D1001(s, l); }, {standard}},
      {"READ_D1148", "TN5", [](SharedState& s, Link& l) { READ_D1148(s, l); }, {standard}},
      {"read_fu_version_A", "TN5", [](SharedState& s, Link&) { read_fu_version_A(s); }, {standard}},
      {"SendErase_A", "TN5", [](SharedState& s, Link& l) { SendErase_A(s, l); }, {standard}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc(c.model);
    // Nothing is scripted, so each operation runs through all its attempts. As the settings must
    // match exactly, this also shows that the profiles are set once and not again for each retry.
    c.run(plc.state, *plc.link);
    std::vector<Ev> settings;
    bool written = false;
    for (const auto& e : plc.link->Events()) {
      if (e.kind == Kind::Write) written = true;
      if (e.kind == Kind::ConfigureLine || e.kind == Kind::SetTimeouts) {
        EXPECT_FALSE(written) << "a profile set after the first write";
        // The event kind decides which field is meaningful: line for ConfigureLine, timeouts for
        // SetTimeouts.
        settings.push_back({e.kind, e.kind == Kind::ConfigureLine ? int(e.line) : int(e.timeouts)});
      }
    }
    EXPECT_EQ(settings, c.settings);
  }
}

TEST(DummyComm, FiveWakeUpFramesTenReadsAndNoCounters) {
  Plc plc("TN5");
  // Both counters start above zero, so a reset would be noticed as well as an increment.
  Set(plc.state.errCounter, 4);
  Set(plc.state.totalErrCounter, 9);
  plc.link->Then(2, ScriptedLink::WriteFails());
  DummyComm(plc.state, *plc.link);
  // Failed writes don't end the sequence: all five frames are tried, and two reads go with each,
  // even where the write failed.
  EXPECT_EQ(plc.link->Writes(), std::vector<Bytes>(5, Frame(kWakeUpFrame)));
  std::vector<std::size_t> asked;
  for (const auto& e : plc.link->Events()) {
    if (e.kind == Kind::Read) asked.push_back(e.count);
  }
  // Ten reads that each ask for 11 bytes.
  EXPECT_EQ(asked, std::vector<std::size_t>(10, 11));
  // Ten silent reads and two failed writes of 200 ms each.
  EXPECT_EQ(plc.link->Now(), milliseconds(12 * 200));
  EXPECT_EQ(Get(plc.state.errCounter), 4);
  EXPECT_EQ(Get(plc.state.totalErrCounter), 9);
}

TEST(CheckID_A, IdRuleOfTheSelectedModel) {
  struct Case {
    const char* model;
    std::uint8_t status, high, low;
    bool accepted;
  } cases[] = {
      {"MR5-R-V2", 6, 0x00, 0x0C, true},   {"MR5-R-V2", 6, 0x00, 0x0D, true},
      {"MR5-KW5-V4", 6, 0x00, 0x0D, true}, {"MR5-R-V2", 6, 0x0C, 0x00, false},
      {"MR5-R-V2", 6, 0x00, 0x0E, false},  {"MR5-R-V2", 5, 0x00, 0x0C, false},
      {"QIT-MR5-V2", 6, 0xA0, 0x01, true}, {"QIT-MR5-V2", 6, 0x20, 0x01, false},
      {"HU-W", 6, 0xA0, 0x02, true},       {"40KW5-AIO", 6, 0x00, 0x0D, true},
      {"40KW5-AIO", 6, 0x00, 0x0C, false},  // code 0x000D has no family rule
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " reply " << std::hex << int{c.high} << ' '
                                      << int{c.low} << " status " << int{c.status});
    Plc plc(c.model);
    const Bytes reply = Reply64(c.status, c.high, c.low);
    // The same reply comes each time, so a refused ID uses up all six attempts and ends in 24,
    // while an accepted one needs a single write.
    plc.link->SetResponder([&](std::span<const std::uint8_t>) { return Answer(reply); });
    EXPECT_EQ(CheckID_A(plc.state, *plc.link), c.accepted ? 0 : 24);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), c.accepted ? 1u : 6u);
  }
}

TEST(read_fu_version_A, WithoutAnOpenLinkReadsNothing) {
  // The state is built without the Plc fixture, so no link is open. The call has to return 0 at
  // once and count no failure.
  SharedState state;
  SelectModel(state, "TN5");
  EXPECT_EQ(read_fu_version_A(state), 0);
  EXPECT_EQ(Get(state.totalErrCounter), 0);
}

TEST(SendErase_A, AcknowledgedEraseIsFollowedByOneUnansweredFrame) {
  struct Case {
    const char* model;
    TargetFrames frames;
  } cases[] = {{"TN5", kTarget59Frames},
               {"PH6-AIO", kTarget5BFrames},
               {"MR5-R-V2", kTarget59Frames}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Plc plc(c.model);
    // The bad LRC makes the first acknowledgement a failed read, so the erase goes out twice. The
    // follow-up is sent only once, after the accepted reply.
    plc.link->Then(Answer(WithBadLrc(Reply64(6)))).Then(Answer(Reply64(6)));
    EXPECT_EQ(SendErase_A(plc.state, *plc.link), 0);
    EXPECT_EQ(plc.link->Writes(), (std::vector<Bytes>{Frame(c.frames.erase), Frame(c.frames.erase),
                                                      Frame(c.frames.eraseFollowUp)}));
    EXPECT_EQ(plc.link->Events().back().kind, Kind::Write);  // nothing read after it
    EXPECT_EQ(Get(plc.state.errCounter), 0);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 1);
  }
}

TEST(SendErase_A, PowerCycleModelsTakeAShortOrMissingReplyAsAccepted) {
  for (const char* model : {"MR5-R-V2", "MR5-R-V4", "KW5-MOB"}) {
    // No bytes at all, and 18 of the 19 bytes of a full reply: both count as short.
    for (const Bytes& reply : {Bytes{}, Truncated(Reply64(6), 18)}) {
      SCOPED_TRACE(::testing::Message() << model << " reply of " << reply.size());
      Plc plc(model);
      // The 2 has to become 0, which shows that taking the missing reply as accepted resets
      // errCounter as a real acknowledgement does.
      Set(plc.state.errCounter, 2);
      plc.link->Then(Answer(reply));
      EXPECT_EQ(SendErase_A(plc.state, *plc.link), 0);
      // No follow-up frame is sent on this path. The same MR5-R-V2 does send it after a full
      // acknowledgement, as the test before this one shows.
      EXPECT_EQ(plc.link->Writes(), std::vector<Bytes>{Frame(kTarget59Frames.erase)});
      EXPECT_EQ(Get(plc.state.errCounter), 0);
      EXPECT_EQ(Get(plc.state.totalErrCounter), 0);
    }
  }
  // A full-length reply with a bad LRC is still a failed read; silence then ends it, and
  // errCounter drops from 1 to 0.
  Plc plc("MR5-R-V2");
  plc.link->Then(Answer(WithBadLrc(Reply64(6)))).Then(ScriptedLink::Silence());
  EXPECT_EQ(SendErase_A(plc.state, *plc.link), 0);
  // The erase is sent twice: the bad LRC leads to a retry, and the silence after it is taken as
  // acceptance. Only the bad reply is counted in totalErrCounter.
  EXPECT_EQ(plc.link->CountOf(Kind::Write), 2u);
  EXPECT_EQ(Get(plc.state.errCounter), 0);
  EXPECT_EQ(Get(plc.state.totalErrCounter), 1);
}

TEST(SendErase_A, ShortFollowUpIsAWriteFailureAndTheEraseIsSentAgain) {
  {
    Plc plc("TN5");
    // The answers are used up in the order of the writes: the first erase is acknowledged, its
    // follow-up stops after 14 bytes, and the second erase is acknowledged. The second follow-up
    // has no answer queued and goes out whole.
    plc.link->Then(Answer(Reply64(6))).Then(ScriptedLink::WriteFails(14)).Then(Answer(Reply64(6)));
    EXPECT_EQ(SendErase_A(plc.state, *plc.link), 0);
    EXPECT_EQ(
        plc.link->Writes(),
        (std::vector<Bytes>{Frame(kTarget59Frames.erase), Frame(kTarget59Frames.eraseFollowUp),
                            Frame(kTarget59Frames.erase), Frame(kTarget59Frames.eraseFollowUp)}));
    EXPECT_EQ(Get(plc.state.totalErrCounter), 1);
    EXPECT_EQ(Get(plc.state.errCounter), 0);
  }
  {  // A follow-up that never goes out: six write failures, the last reply was an acceptance.
    Plc plc("TN5");
    plc.link->SetResponder([](std::span<const std::uint8_t> written) {
      // The follow-up is told from the erase by its length alone, so this holds only while the two
      // frames differ in size.
      return written.size() == kTarget59Frames.eraseFollowUp.size() ? ScriptedLink::WriteFails()
                                                                    : Answer(Reply64(6));
    });
    EXPECT_EQ(SendErase_A(plc.state, *plc.link), 24);
    // Each of the six attempts sends the erase and then the follow-up, which makes 12 writes. The
    // result is 24 because the last reply has status 6, which is no exception status to derive a
    // code from.
    EXPECT_EQ(plc.link->CountOf(Kind::Write), 12u);
    EXPECT_EQ(Get(plc.state.errCounter), 6);
  }
}

}  // namespace
}  // namespace norvane::test
