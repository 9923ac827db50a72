/*
 * Turns a number of exchanges into ceilings on writes, reads and late reads, then replays the
 * link's event record against them. The watch fixes the first event and the start time when it is
 * constructed, so it must exist before the operation runs, and Check comes after. Check judges
 * each event in order by the profile then in force and the time since the event before it, then
 * compares the totals.
 */
#include "fuzz/operation_budget.h"

#include <optional>

#include "fuzz/fuzz_check.h"
#include "link/timeout_profiles.h"

namespace norvane::fuzz {

namespace {

constexpr std::size_t kAttemptsPerExchange = 11;  // 5 failures of one kind, 6 of the other
constexpr std::size_t kReadsPerExchange = 6;      // the sixth failed read ends it
constexpr std::size_t kLateReadsPerExchange = 5;  // none after the last failed read

}  // namespace

Budget ExchangeBudget(std::size_t exchanges, std::size_t extraWritesPerAttempt) {
  // Two exchanges give 22 writes and 12 reads; with one extra write per attempt, 44 and 22. An
  // attempt can then fail in a write after it has already read, so all 11 may read.
  return {TimeoutProfile::Standard, exchanges * kAttemptsPerExchange * (1 + extraWritesPerAttempt),
          exchanges * (extraWritesPerAttempt == 0 ? kReadsPerExchange : kAttemptsPerExchange)};
}

Budget LoaderBudget(std::size_t exchanges) {
  Budget budget = ExchangeBudget(exchanges);
  // A nonzero count here is also what makes Check accept reads under the late-reply profile.
  budget.lateReads = exchanges * kLateReadsPerExchange;
  // After each refused reply but the last, a read under the standard profile for a quiet line.
  budget.reads += exchanges * kLateReadsPerExchange;
  return budget;
}

void OperationWatch::Check(const char* operation, const Budget& budget) const {
  using Kind = test::ScriptedLink::Event::Kind;
  const auto& events = link_.Events();
  // Starts empty, so a profile left on the link by an earlier operation does not count.
  std::optional<TimeoutProfile> profile;
  const TimeoutValues t = TimeoutsOf(budget.profile);
  const TimeoutValues late = TimeoutsOf(TimeoutProfile::LateReply);
  std::size_t writes = 0;
  std::size_t reads = 0;
  std::size_t lateReads = 0;
  test::VirtualTime previous = start_;
  for (std::size_t i = firstEvent_; i < events.size(); ++i) {
    const auto& e = events[i];
    switch (e.kind) {
      case Kind::SetTimeouts: profile = e.timeouts; break;
      case Kind::ConfigureLine: break;
      case Kind::Discard:
        FUZZ_CHECK(e.at == previous, "%s: discarding input waited", operation);
        break;
      case Kind::Write:
      case Kind::Read: {
        FUZZ_CHECK(profile.has_value(), "%s wrote or read before setting its time-outs", operation);
        // Only reads qualify: a write while the late-reply profile is still on fails the next
        // check.
        const bool loaderWait = budget.lateReads > 0 && e.kind == Kind::Read &&
                                *profile == TimeoutProfile::LateReply;
        FUZZ_CHECK(*profile == budget.profile || loaderWait,
                   "%s read or wrote under the wrong time-out profile", operation);
        test::VirtualTime limit = e.kind == Kind::Write ? t.writeTotal : t.readTotal;
        if (!loaderWait) {
          (e.kind == Kind::Write ? writes : reads) += 1;
        } else {
          ++lateReads;
          limit = late.readTotal;
        }
        FUZZ_CHECK(e.at - previous <= limit, "%s: one call waited %lld ms, beyond its time-out",
                   operation, static_cast<long long>((e.at - previous).count()));
        break;
      }
    }
    // Moves on for profile changes too, so time spent before one is not charged to the next call;
    // only the total below catches it.
    previous = e.at;
  }
  FUZZ_CHECK(lateReads <= budget.lateReads,
             "%s waited %zu times for late replies, its budget "
             "is %zu",
             operation, lateReads, budget.lateReads);
  FUZZ_CHECK(writes <= budget.writes, "%s wrote %zu times, its budget is %zu", operation, writes,
             budget.writes);
  FUZZ_CHECK(reads <= budget.reads, "%s read %zu times, its budget is %zu", operation, reads,
             budget.reads);
  // Uses the allowed counts, not those made: one loader exchange gets 11 * 3000 + 11 * 3000 + 5 *
  // 7000 = 101000 ms.
  const auto limit = t.writeTotal * static_cast<long>(budget.writes) +
                     t.readTotal * static_cast<long>(budget.reads) +
                     late.readTotal * static_cast<long>(budget.lateReads);
  const auto spent = link_.Now() - start_;
  FUZZ_CHECK(spent <= limit, "%s took %lld ms of virtual time, its budget is %lld ms", operation,
             static_cast<long long>(spent.count()), static_cast<long long>(limit.count()));
}

}  // namespace norvane::fuzz
