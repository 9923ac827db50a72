// Which reply counts for which frame, in virtual time: a reply answers the frame written last,
// a late one counts for the attempt it answers, and an acknowledgement with more bytes behind it
// is no clean acknowledgement.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "protocol/app_mode.h"
#include "protocol/exchange.h"
#include "protocol/loader.h"
#include "protocol/loader_exchange.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using Kind = ScriptedLink::Event::Kind;
using std::chrono::milliseconds;

constexpr std::uint8_t kNak = 0x15;
const Bytes kAckByte = {kAck};

ScriptedLink::Answer After(milliseconds delay, Bytes bytes) {
  return {ScriptedLink::kWholeWrite, {{delay, std::move(bytes)}}};
}

// One ERASE-like loader exchange for a one-byte ACK under `rules`.
struct LoaderRun {
  ExchangeEnd end;
  std::size_t writes;
  int failures;
  milliseconds took;
};

LoaderRun RunAckExchange(Plc& plc, const ExchangeRules& rules) {
  std::array<std::uint8_t, 1> reply{};
  const Bytes request = ToBytes("ERASE");
  const ExchangeEnd end = Exchange(plc.state, *plc.link, request, reply, AcceptAck, rules);
  return {end, plc.link->CountOf(Kind::Write), Get(plc.state.totalErrCounter), plc.link->Now()};
}

TEST(ReplyCrediting, BytesWaitingBeforeAWriteAreDroppedUnread) {
  Plc plc("TN5");
  plc.link->Arrive(kAckByte);  // a stale ACK of some earlier frame
  plc.link->Then(Answer({kNak})).Then(Answer(kAckByte));
  const LoaderRun run = RunAckExchange(plc, kLoaderRules);
  EXPECT_EQ(run.end, ExchangeEnd::Accepted);
  EXPECT_EQ(run.writes, 2u) << "the NAK, not the stale ACK, answered the first write";
  EXPECT_EQ(run.failures, 1);
  ASSERT_FALSE(plc.link->Events().empty());
  EXPECT_EQ(plc.link->Events().front().kind, Kind::Discard);
  EXPECT_EQ(plc.link->Events().front().bytes, kAckByte);
}

TEST(ReplyCrediting, ApplicationModeExchangesDropWhatWaitsToo) {
  Plc plc("TN5");
  plc.link->Arrive(Reply64(0x15, 2, 1));  // a late exception reply of an earlier request
  plc.link->Then(Answer(Reply64(5)));
  EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 5);
  EXPECT_EQ(plc.link->CountOf(Kind::Write), 1u);
}

TEST(ReplyCrediting, LoaderRepliesAfterTheTimeOut) {
  struct Case {
    const char* name;
    milliseconds delay;
    ExchangeRules rules;
    ExchangeEnd end;
    std::size_t writes;
    int failures;
    milliseconds took;
  } cases[] = {
      // Within the late-reply wait: it counts for the one attempt, and nothing is repeated.
      {"late", milliseconds(9500), kLoaderRules, ExchangeEnd::Accepted, 1, 0, milliseconds(9500)},
      // Past the wait too: as lost; the frame goes out again and its own reply counts (the
      // late one is left for the next write to drop).
      {"lost", milliseconds(10500), kLoaderRules, ExchangeEnd::Accepted, 2, 1, milliseconds(10000)},
      // A single-attempt step gets no wait: there is no retry to hold back.
      {"single attempt", milliseconds(3500), {.failureLimit = 1, .loader = true},
       ExchangeEnd::Exhausted, 1, 1, milliseconds(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    plc.link->Then(After(c.delay, kAckByte)).Then(Answer(kAckByte));
    const LoaderRun run = RunAckExchange(plc, c.rules);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.writes, c.writes);
    EXPECT_EQ(run.failures, c.failures);
    EXPECT_EQ(run.took, c.took);
  }
}

TEST(ReplyCrediting, AnAckWithMoreBytesBehindItIsNoCleanAcknowledgement) {
  struct Case {
    const char* name;
    ScriptedLink::Answer first;
    ExchangeRules rules;
    std::size_t writes;  // until a clean ACK
  } cases[] = {
      {"in one burst", Answer({kAck, kNak}), kLoaderRules, 2},
      {"within the settle wait of a closing frame",
       {ScriptedLink::kWholeWrite, {{milliseconds(0), {kAck}}, {milliseconds(5), {kNak}}}},
       kClosingRules, 2},
      // The application-mode exchanges are framed and keep the rule they had.
      {"not a loader exchange", Answer({kAck, kNak}), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    plc.link->Then(c.first).Then(Answer(kAckByte));
    const LoaderRun run = RunAckExchange(plc, c.rules);
    EXPECT_EQ(run.end, ExchangeEnd::Accepted);
    EXPECT_EQ(run.writes, c.writes);
    EXPECT_EQ(run.failures, static_cast<int>(c.writes) - 1);
  }
}

// A late ACK of an erase step used to be taken for the reply to the retry, so that the PLC had
// erased one step more than counted; now the erase of TN5 with 4,096 bytes (three steps) sends
// exactly three "ERASE" when one step's ACK comes late.
TEST(ReplyCrediting, ALateEraseStepAckCountsForItsOwnStep) {
  Plc plc("TN5");
  plc.state.fileLength = 4096;
  plc.link->Then(Answer(kAckByte)).Then(After(milliseconds(4000), kAckByte));
  plc.link->Then(Answer(kAckByte)).Then(Answer(kAckByte));
  EXPECT_EQ(SendErase_B(plc.state, *plc.link), 0);
  const std::vector<Bytes> writes = plc.link->Writes();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), ToBytes("ERASE")), 3);
  EXPECT_EQ(writes.back(), Bytes{kEot});
  EXPECT_EQ(Get(plc.state.progress), 100);
}

}  // namespace
}  // namespace norvane::test
