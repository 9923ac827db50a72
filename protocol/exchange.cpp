#include "protocol/exchange.h"

#include <algorithm>

namespace norvane {

namespace {

// One failure of either kind: the count of that kind grows, errCounter shows it, and the run's
// total grows by one.
void CountFailure(SharedState& state, std::uint8_t& failures) {
  ++failures;
  Set(state.errCounter, failures);
  Set(state.totalErrCounter, Get(state.totalErrCounter) + 1);
}

}  // namespace

ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge,
                     std::uint8_t failureLimit) {
  std::uint8_t writeFailures = 0;
  std::uint8_t readFailures = 0;
  while (writeFailures < failureLimit && readFailures < failureLimit) {
    if (link.Write(request) != request.size()) {
      CountFailure(state, writeFailures);
      continue;
    }
    Set(state.errCounter, readFailures);
    std::fill(reply.begin(), reply.end(), std::uint8_t{0});
    const std::size_t countRead = std::min(link.Read(reply), reply.size());
    switch (judge(reply, countRead)) {
      case Verdict::Accept: return ExchangeEnd::Accepted;
      case Verdict::Stop: return ExchangeEnd::Stopped;
      case Verdict::ReadFailure: CountFailure(state, readFailures); break;
      case Verdict::WriteFailure: CountFailure(state, writeFailures); break;
    }
  }
  return ExchangeEnd::Exhausted;
}

}  // namespace norvane
