#include "fuzz/operation_budget.h"

#include <optional>

#include "fuzz/fuzz_check.h"
#include "link/timeout_profiles.h"

namespace norvane::fuzz {

namespace {

constexpr std::size_t kAttemptsPerExchange = 11;     // 5 failures of one kind, 6 of the other
constexpr std::size_t kReadsPerExchange = 6;         // the sixth failed read ends it

}  // namespace

Budget ExchangeBudget(std::size_t exchanges, std::size_t extraWritesPerAttempt) {
  return {TimeoutProfile::Standard, exchanges * kAttemptsPerExchange * (1 + extraWritesPerAttempt),
          exchanges * (extraWritesPerAttempt == 0 ? kReadsPerExchange : kAttemptsPerExchange)};
}

void OperationWatch::Check(const char* operation, const Budget& budget) const {
  using Kind = test::ScriptedLink::Event::Kind;
  const auto& events = link_.Events();
  std::optional<TimeoutProfile> profile;
  const TimeoutValues t = TimeoutsOf(budget.profile);
  std::size_t writes = 0;
  std::size_t reads = 0;
  test::VirtualTime previous = start_;
  for (std::size_t i = firstEvent_; i < events.size(); ++i) {
    const auto& e = events[i];
    switch (e.kind) {
      case Kind::SetTimeouts: profile = e.timeouts; break;
      case Kind::ConfigureLine: break;
      case Kind::Write:
      case Kind::Read:
        FUZZ_CHECK(profile.has_value(), "%s wrote or read before setting its time-outs",
                   operation);
        FUZZ_CHECK(*profile == budget.profile, "%s read or wrote under the wrong time-out profile",
                   operation);
        (e.kind == Kind::Write ? writes : reads) += 1;
        FUZZ_CHECK(e.at - previous <= (e.kind == Kind::Write ? t.writeTotal : t.readTotal),
                   "%s: one call waited %lld ms, beyond its time-out", operation,
                   static_cast<long long>((e.at - previous).count()));
        break;
    }
    previous = e.at;
  }
  FUZZ_CHECK(writes <= budget.writes, "%s wrote %zu times, its budget is %zu", operation, writes,
             budget.writes);
  FUZZ_CHECK(reads <= budget.reads, "%s read %zu times, its budget is %zu", operation, reads,
             budget.reads);
  const auto limit = t.writeTotal * static_cast<long>(budget.writes) +
                     t.readTotal * static_cast<long>(budget.reads);
  const auto spent = link_.Now() - start_;
  FUZZ_CHECK(spent <= limit, "%s took %lld ms of virtual time, its budget is %lld ms", operation,
             static_cast<long long>(spent.count()), static_cast<long long>(limit.count()));
}

}  // namespace norvane::fuzz
