// The quiet line after the last reply of the loader pass, and what a stopped run counts, in
// virtual time.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "protocol/exchange.h"
#include "protocol/loader_exchange.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using std::chrono::milliseconds;

// The last check ends Kept only when the line stayed there and quiet for the whole standard
// read time-out; a byte in that time is out of step; a line that went away (the far end hung
// up, the device left) has shown neither, whenever in the wait it went, and counts nothing.
TEST(LastCheck, OnlyALineThatStaysThereAndQuietIsKept) {
  struct Case {
    const char* name;
    std::optional<milliseconds> byteAt;
    std::optional<milliseconds> hangUpAt;
    QuietLine end;
    int failures;
  } cases[] = {
      {"quiet for 3000 ms", std::nullopt, std::nullopt, QuietLine::Kept, 0},
      {"a byte at 2999 ms", milliseconds(2999), std::nullopt, QuietLine::ByteArrived, 1},
      {"hung up at 140 ms", std::nullopt, milliseconds(140), QuietLine::Cut, 0},
      {"hung up at 2999 ms", std::nullopt, milliseconds(2999), QuietLine::Cut, 0},
      {"gone before the wait", std::nullopt, milliseconds(0), QuietLine::Cut, 0},
      {"hung up just after the wait", std::nullopt, milliseconds(3001), QuietLine::Kept, 0},
      {"a byte, then hung up", milliseconds(500), milliseconds(900), QuietLine::ByteArrived, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    if (c.byteAt) plc.link->Arrive({kAck}, *c.byteAt);
    if (c.hangUpAt) plc.link->HangUpAfter(*c.hangUpAt);
    EXPECT_EQ(WaitForQuietLine(plc.state, *plc.link), c.end);
    EXPECT_EQ(Get(plc.state.totalErrCounter), c.failures);
  }
}

// Once the run is being stopped, the link moves nothing, and the exchanges that run out on it
// add nothing to either counter: what the panel and the last status line show is what the line
// did before the stop.
TEST(StoppedRun, TheExchangesThatRunOutCountNothing) {
  struct Case {
    const char* name;
    ScriptedLink::Answer answer;  // to every write
  } cases[] = {
      {"writes that move nothing", ScriptedLink::WriteFails()},
      {"reads that get nothing", ScriptedLink::Silence()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plc plc("TN5");
    Set(plc.state.errCounter, 2);  // what the line did before the stop
    Set(plc.state.totalErrCounter, 3);
    plc.state.stopping.store(true);
    plc.link->Then(12, c.answer);
    std::array<std::uint8_t, 1> reply{};
    const Bytes request = ToBytes("ERASE");
    EXPECT_EQ(Exchange(plc.state, *plc.link, request, reply, AcceptAck, kLoaderRules),
              ExchangeEnd::Exhausted);
    EXPECT_EQ(Get(plc.state.errCounter), 2);
    EXPECT_EQ(Get(plc.state.totalErrCounter), 3);
  }
}

}  // namespace
}  // namespace norvane::test
