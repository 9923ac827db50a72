// Runs programs as children and reports what the kernel accounted to them: wall time, user and
// system CPU time and peak resident memory (getrusage of the child through wait4).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvane::bench {

struct ChildUsage {
  bool started = false;
  int exitStatus = -1;     // exit code, or 128 + signal
  bool timedOut = false;   // killed by the bench after its time limit
  double wallSeconds = 0;  // from just before the start to the reaping
  double userSeconds = 0;
  double systemSeconds = 0;
  long peakRssKiB = 0;  // ru_maxrss
  long wakeUps = 0;     // ru_nvcsw: the times a thread of it went to sleep and woke again
  std::string output;   // stdout and stderr together

  double cpuSeconds() const { return userSeconds + systemSeconds; }
};

// One child with stdin from /dev/null and stdout and stderr on one pipe to the bench. Unless
// the extra environment names one, it gets a state folder of its own (XDG_STATE_HOME, removed
// with the Child), so that the updates a benchmark runs never go into the user's history.
class Child {
 public:
  // Starts argv[0] (a path) with argv and the extra environment entries ("NAME=value").
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
  ~Child();  // a child still running is killed (by its id) and reaped
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads the child's output until a line containing `needle` has arrived or the time is up;
  // returns that line, or an empty text.
  std::string WaitForLine(const std::string& needle, double timeLimitSeconds);

  // Collects the output until the child ends or the time limit passes (then kills it), reaps
  // it and returns its usage. Call once.
  ChildUsage Wait(double timeLimitSeconds);

 private:
  pid_t pid_ = -1;
  std::string stateHome_;  // made for this child; empty when the caller named one
  int out_ = -1;
  double start_ = 0;
  std::string output_;
  std::size_t scanned_ = 0;
  bool eof_ = false;
  bool reaped_ = false;

  bool ReadSome(double timeLimitSeconds);
};

// The pseudo-terminal a simulated PLC (norvane-plcsim) reports once it is ready, as its output
// names it within `timeLimitSeconds`; empty when it did not start or did not report one.
std::string SimulatorPort(Child& sim, double timeLimitSeconds = 10);

// What a simulated PLC said once it was stopped.
struct PlcVerdict {
  ChildUsage usage;
  bool intact = false;     // it received the image byte for byte, without a violation
  bool untouched = false;  // nothing asked it to enter its loader, erase or write
};

// Stops a simulated PLC that stays on its line (norvane-plcsim without --once), as a PLC does
// after its update, with SIGTERM (by its id), and reads what it said.
PlcVerdict StopSimulator(Child& sim, double timeLimitSeconds = 10);

// Starts, waits and returns the usage in one go.
ChildUsage RunChild(const std::vector<std::string>& argv, double timeLimitSeconds,
                    const std::vector<std::string>& extraEnv = {});

}  // namespace norvane::bench
