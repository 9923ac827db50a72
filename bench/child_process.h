// Runs a program as a child and reports what the kernel accounted to it: wall time, user and
// system CPU time and peak resident memory (getrusage of the child through wait4).
#pragma once

#include <string>
#include <vector>

namespace norvane::bench {

struct ChildUsage {
  bool started = false;
  int exitStatus = -1;       // exit code, or 128 + signal
  bool timedOut = false;     // killed by the bench after the time limit
  double wallSeconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  long peakRssKiB = 0;       // ru_maxrss
  std::string output;        // stdout and stderr together
};

// Starts argv[0] (a path) with argv, stdin from /dev/null, the extra environment entries added,
// and waits at most timeLimitSeconds; past that the child is killed and timedOut is set.
ChildUsage RunChild(const std::vector<std::string>& argv, double timeLimitSeconds,
                    const std::vector<std::string>& extraEnv = {});

}  // namespace norvane::bench
