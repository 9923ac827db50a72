// The status panel's values as the command line prints them: a line, a live bar, and the
// phase names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.h"

namespace norvane::cli {

struct StatusSample {
  std::int32_t phase = kIdle;
  std::int32_t progress = 0;
  std::int32_t errCounter = 0;
  std::int32_t totalErrCounter = 0;
  std::int32_t elapsed = 0;
  bool lastCheck = false;  // the transfer was acknowledged whole, the last check under way

  // Phase, progress and the two counters: what a change is reported for.
  bool SameProgress(const StatusSample& o) const {
    return phase == o.phase && progress == o.progress && errCounter == o.errCounter &&
           totalErrCounter == o.totalErrCounter;
  }
};

StatusSample SampleStatus(const SharedState& state);

// "Idle", "Erasing", "Programming" as the status panel shows them; "Idle" for any other value.
std::string_view PhaseName(std::int32_t phase);

// "Programming  40 %  elapsed 12 s  retries 0 / 3"
std::string StatusLine(const StatusSample& s);

// What the line-per-step report prints for the change from `last` to `now`, two looks at the
// values: a line for every 10 % step reached since `last`, the steps passed between the two
// looks included, so that each phase shows 0 %, 10 %, ... in order however fast it runs. A
// step passed unseen is shown at its own value with the counters as they stand now; the last
// line carries `now`. A new phase starts at its 0 % step. The transfer starts only after a
// completed erase, so the erase's steps not yet shown, up to 100 %, come before the first
// programming line. A fall within a phase gives one line at the new value.
std::vector<StatusSample> StepLines(const StatusSample& last, const StatusSample& now);
// The same for every whole percent: the JSON objects give every value the progress passes.
std::vector<StatusSample> PercentSteps(const StatusSample& last, const StatusSample& now);

// The same values with a bar, fitted into `columns` characters.
std::string LiveBar(const StatusSample& s, int columns);

}  // namespace norvane::cli
