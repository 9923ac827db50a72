// Which reply counts for which frame, in virtual time: the loader's reply ledger. A reply
// answers the frame written last, a late one counts for the attempt it answers, and a byte that
// no frame was owed ends the loader pass instead of being taken for some frame's reply.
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

// `first` at once, `second` a gap later.
ScriptedLink::Answer TwoParts(Bytes first, milliseconds gap, Bytes second) {
  return {ScriptedLink::kWholeWrite,
          {{milliseconds(0), std::move(first)}, {gap, std::move(second)}}};
}

// One ERASE-like loader exchange for a one-byte ACK.
struct LoaderRun {
  ExchangeEnd end;
  std::size_t writes;
  int failures;
  milliseconds took;
};

LoaderRun RunAckExchange(Plc& plc, const ExchangeRules& rules = kLoaderRules) {
  std::array<std::uint8_t, 1> reply{};
  const Bytes request = ToBytes("ERASE");
  const ExchangeEnd end = Exchange(plc.state, *plc.link, request, reply, AcceptAck, rules);
  return {end, plc.link->CountOf(Kind::Write), Get(plc.state.totalErrCounter), plc.link->Now()};
}

TEST(ReplyLedger, AByteNoFrameIsOwedEndsTheLoaderExchangeBeforeItsNextWrite) {
  struct Case {
    const char* name;
    std::vector<ScriptedLink::Answer> answers;  // to the writes of two exchanges in a row
    std::size_t writes;                         // made before the ledger was found out of step
    int failures;
  } cases[] = {
      // A stray ACK taken for the reply, the real NAK right behind it: the next frame finds it.
      {"behind an ACK", {Answer({kAck, kNak})}, 1, 1},
      {"behind an ACK, a moment later", {TwoParts(kAckByte, milliseconds(1), {kNak})}, 1, 1},
      // A NAK, then more: the retry finds the surplus before it is written.
      {"behind a NAK", {Answer({kNak, kAck})}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    for (const auto& a : c.answers) plc.link->Then(a);
    plc.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAckByte); });
    std::array<std::uint8_t, 1> reply{};
    const Bytes request = ToBytes("ERASE");
    ExchangeEnd end = Exchange(plc.state, *plc.link, request, reply, AcceptAck, kLoaderRules);
    if (end == ExchangeEnd::Accepted) {
      plc.link->Idle(milliseconds(5));  // the next step follows a moment later
      end = Exchange(plc.state, *plc.link, request, reply, AcceptAck, kLoaderRules);
    }
    EXPECT_EQ(end, ExchangeEnd::OutOfStep);
    EXPECT_EQ(plc.link->CountOf(Kind::Write), c.writes);
    EXPECT_EQ(Get(plc.state.totalErrCounter), c.failures);
    EXPECT_EQ(plc.link->PendingInput(), 0u);
  }
}

TEST(ReplyLedger, ByteWaitingBeforeALoaderWriteIsNoReplyToIt) {
  Plc plc("TN5");
  plc.link->Arrive(kAckByte);  // an ACK that no frame of this exchange was owed
  plc.link->Then(Answer(kAckByte));
  const LoaderRun run = RunAckExchange(plc);
  EXPECT_EQ(run.end, ExchangeEnd::OutOfStep);
  EXPECT_EQ(run.writes, 0u);
  EXPECT_EQ(run.failures, 1);
}

TEST(ReplyLedger, ApplicationModeExchangesDropWhatWaits) {
  Plc plc("TN5");
  plc.link->Arrive(Reply64(0x15, 2, 1));  // a late exception reply of an earlier request
  plc.link->Then(Answer(Reply64(5)));
  EXPECT_EQ(ConfirmComm(plc.state, *plc.link), 5);
  EXPECT_EQ(plc.link->CountOf(Kind::Write), 1u);
}

TEST(ReplyLedger, LoaderRepliesAfterTheTimeOut) {
  struct Case {
    const char* name;
    milliseconds delay;
    ExchangeRules rules;
    ExchangeEnd end;
    std::size_t writes;
    int failures;
    milliseconds took;
    bool outOfStepAfter;  // the next exchange finds a byte no frame is owed
  } cases[] = {
      // Within the late-reply wait: it counts for the one attempt, and nothing is repeated.
      {"late", milliseconds(9500), kLoaderRules, ExchangeEnd::Accepted, 1, 0, milliseconds(9500),
       false},
      // Past the wait too: written off as lost; the frame goes out again and its own reply
      // counts. The lost one, when it does come, is owed to no frame any more.
      {"lost", milliseconds(10500), kLoaderRules, ExchangeEnd::Accepted, 2, 1, milliseconds(10000),
       true},
      // A single-attempt step gets no wait: there is no retry to hold back.
      {"single attempt",
       milliseconds(3500),
       {.failureLimit = 1, .loader = true},
       ExchangeEnd::Exhausted,
       1,
       1,
       milliseconds(3000),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    plc.link->Then(After(c.delay, kAckByte)).Then(Answer(kAckByte)).Then(Answer(kAckByte));
    const LoaderRun run = RunAckExchange(plc, c.rules);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.writes, c.writes);
    EXPECT_EQ(run.failures, c.failures);
    EXPECT_EQ(run.took, c.took);
    if (run.end != ExchangeEnd::Accepted) continue;
    plc.link->Idle(milliseconds(1000));
    EXPECT_EQ(RunAckExchange(plc).end == ExchangeEnd::OutOfStep, c.outOfStepAfter);
  }
}

// A late ACK of an erase step used to be taken for the reply to the retry, so that the PLC had
// erased one step more than counted; now the erase of TN5 with 4,096 bytes (three steps) sends
// exactly three "ERASE" when one step's ACK comes late.
TEST(ReplyLedger, ALateEraseStepAckCountsForItsOwnStep) {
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
