/*
 * Collects a benchmark's missed goals and failed checks in two lists, from which the closing call
 * derives one exit status.
 */
#include "bench/goal_verdict.h"

#include <cstdio>

namespace norvane::bench {

void Verdict::Goal(const std::string& what, bool met) {
  ++goals_;
  std::printf("  goal %s: %s\n", what.c_str(), met ? "met" : "NOT met");
  if (!met) missed_.push_back(what);
}

void Verdict::Check(const std::string& what, bool held) {
  if (held) return;
  std::printf("  FAILED: %s\n", what.c_str());
  broken_.push_back(what);
}

int Verdict::Finish() const {
  // Failed checks outrank missed goals: one failed check and two missed goals give 3, not 1.
  if (!broken_.empty()) {
    std::printf("verdict: %zu check(s) failed, the figures are not valid (exit %d)\n",
                broken_.size(), kRunBroke);
    return kRunBroke;
  }
  if (!missed_.empty()) {
    std::printf("verdict: %zu of %d goal(s) NOT met (exit %d)\n", missed_.size(), goals_,
                kGoalNotMet);
    return kGoalNotMet;
  }
  // Both lists are empty here; without any goal noted, the line speaks of checks instead.
  std::printf("verdict: %s (exit %d)\n", goals_ == 0 ? "every check held" : "every goal met",
              kGoalsMet);
  return kGoalsMet;
}

}  // namespace norvane::bench
