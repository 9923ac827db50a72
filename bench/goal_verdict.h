// What a benchmark's exit status says. Each goal is measured as the benchmark measures it (side
// by side where it sets the program against a floor) and noted here; the last line it prints
// and its status follow from them:
//   0  every goal was met
//   1  a goal was not met (the figures are valid, they miss the goal)
//   2  the options were wrong: nothing was measured
//   3  a run broke (an update failed, an image did not arrive intact, a check did not hold):
//      the figures are not valid
// The test command runs none of the timed benchmarks, so a noisy machine fails nothing there;
// a person or a release check reads the status.
#pragma once

#include <string>
#include <vector>

namespace norvane::bench {

inline constexpr int kGoalsMet = 0;
inline constexpr int kGoalNotMet = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kRunBroke = 3;

class Verdict {
 public:
  // A goal, as "WHAT (goal ...)", and whether the figure meets it; printed as it is noted.
  void Goal(const std::string& what, bool met);
  // Something that must hold for the figures to count; printed only when it did not.
  void Check(const std::string& what, bool held);
  // Whether every check so far held.
  bool Valid() const { return broken_.empty(); }
  // Prints the verdict line and returns the exit status.
  int Finish() const;

 private:
  std::vector<std::string> missed_;
  std::vector<std::string> broken_;
  int goals_ = 0;
};

}  // namespace norvane::bench
