#include "protocol/exchange.h"

#include <algorithm>
#include <array>

namespace norvane {

namespace {

// One failure of either kind: the count of that kind grows, errCounter shows it, and the run's
// total grows by one. Once the run is being stopped the link moves nothing, and what fails then
// is no failure of the line: the exchange still runs out, but the counters stay as they were.
void CountFailure(SharedState& state, std::uint8_t& failures) {
  ++failures;
  if (state.stopping.load()) return;
  Set(state.errCounter, failures);
  Set(state.totalErrCounter, Get(state.totalErrCounter) + 1);
}

// One read under another time-out profile. The loader exchanges run under the standard
// profile, which is put back afterwards.
std::size_t ReadUnder(Link& link, TimeoutProfile profile, std::span<std::uint8_t> buffer) {
  link.SetTimeouts(profile);
  const std::size_t got = std::min(link.Read(buffer), buffer.size());
  link.SetTimeouts(TimeoutProfile::Standard);
  return got;
}

// True when a byte arrives within the standard read time-out, as long as the PLC may take to
// answer a frame.
bool SomethingArrives(Link& link) {
  std::array<std::uint8_t, 1> scratch{};
  return std::min(link.Read(scratch), scratch.size()) != 0;
}

}  // namespace

ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge, const ExchangeRules& rules) {
  const std::uint8_t limit = rules.failureLimit;
  std::uint8_t writeFailures = 0;
  std::uint8_t readFailures = 0;
  while (writeFailures < limit && readFailures < limit) {
    // Arrived before this frame: not its reply. Under the ledger nothing is owed now, so for a
    // loader exchange it is a byte no frame was owed.
    if (link.DiscardInput() != 0 && rules.loader) {
      CountFailure(state, readFailures);
      return ExchangeEnd::OutOfStep;
    }
    if (link.Write(request) != request.size()) {
      CountFailure(state, writeFailures);
      continue;
    }
    if (!state.stopping.load()) Set(state.errCounter, readFailures);
    std::fill(reply.begin(), reply.end(), std::uint8_t{0});
    std::size_t countRead = std::min(link.Read(reply), reply.size());
    // A reply still incomplete at the time-out may be late rather than lost; when a retry
    // would follow, it gets the late-reply wait first. What has not come by its end is written
    // off.
    if (rules.loader && countRead < reply.size() && readFailures + 1 < limit) {
      countRead += ReadUnder(link, TimeoutProfile::LateReply, reply.subspan(countRead));
    }
    switch (judge(reply, countRead)) {
      case Verdict::Accept: return ExchangeEnd::Accepted;
      case Verdict::Stop: return ExchangeEnd::Stopped;
      case Verdict::ReadFailure: CountFailure(state, readFailures); break;
      case Verdict::WriteFailure: CountFailure(state, writeFailures); continue;
    }
    // A whole reply that is refused (a NAK, a wrong ID) may not be this frame's: a stray byte
    // may have stood in for an earlier frame's reply, which is then still on its way. Before
    // the frame goes out again the line must stay quiet for as long as the PLC may answer.
    if (rules.loader && countRead == reply.size() && readFailures < limit &&
        SomethingArrives(link)) {
      CountFailure(state, readFailures);
      return ExchangeEnd::OutOfStep;
    }
  }
  return ExchangeEnd::Exhausted;
}

QuietLine WaitForQuietLine(SharedState& state, Link& link) {
  if (!SomethingArrives(link)) return link.Gone() ? QuietLine::Cut : QuietLine::Kept;
  std::uint8_t failures = 0;
  CountFailure(state, failures);
  return QuietLine::ByteArrived;
}

}  // namespace norvane
