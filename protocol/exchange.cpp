#include "protocol/exchange.h"

#include <algorithm>
#include <array>

namespace norvane {

namespace {

// One failure of either kind: the count of that kind grows, errCounter shows it, and the run's
// total grows by one.
void CountFailure(SharedState& state, std::uint8_t& failures) {
  ++failures;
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

// True when nothing follows the reply just read: nothing is waiting, and with `settle` nothing
// arrives during the settle wait either.
bool NothingFollows(Link& link, bool settle) {
  if (link.DiscardInput() != 0) return false;
  std::array<std::uint8_t, 1> scratch{};
  return !settle || ReadUnder(link, TimeoutProfile::Settle, scratch) == 0;
}

}  // namespace

ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge,
                     const ExchangeRules& rules) {
  const std::uint8_t limit = rules.failureLimit;
  std::uint8_t writeFailures = 0;
  std::uint8_t readFailures = 0;
  bool checked = rules.inputJustChecked;
  while (writeFailures < limit && readFailures < limit) {
    if (!checked) link.DiscardInput();  // arrived before this frame: not its reply
    checked = false;
    if (link.Write(request) != request.size()) {
      CountFailure(state, writeFailures);
      continue;
    }
    Set(state.errCounter, readFailures);
    std::fill(reply.begin(), reply.end(), std::uint8_t{0});
    std::size_t countRead = std::min(link.Read(reply), reply.size());
    // A reply still incomplete at the time-out may be late rather than lost; when a retry
    // would follow, it gets the late-reply wait first.
    if (rules.loader && countRead < reply.size() && readFailures + 1 < limit) {
      countRead += ReadUnder(link, TimeoutProfile::LateReply, reply.subspan(countRead));
    }
    Verdict verdict = judge(reply, countRead);
    if (verdict == Verdict::Accept && rules.loader && !NothingFollows(link, rules.settle)) {
      verdict = Verdict::ReadFailure;  // not a clean acknowledgement of this frame
    }
    switch (verdict) {
      case Verdict::Accept: return ExchangeEnd::Accepted;
      case Verdict::Stop: return ExchangeEnd::Stopped;
      case Verdict::ReadFailure: CountFailure(state, readFailures); break;
      case Verdict::WriteFailure: CountFailure(state, writeFailures); break;
    }
  }
  return ExchangeEnd::Exhausted;
}

}  // namespace norvane
