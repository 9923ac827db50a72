// Runs a program as a separate process with its stdout and stderr kept apart, for the tests of
// the command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace norvane::testing {

struct ProcessResult {
  int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A program running alongside the test (the simulated PLC while the command line updates it).
class ChildProcess {
 public:
  // Starts argv[0] (a path) with `input` on its stdin, which is then closed.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& input = "");
  ~ChildProcess();  // kills the child if Finish was not called
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Collects the output until the child ends, at most `limit`; past that it is killed.
  ProcessResult Finish(std::chrono::milliseconds limit);

 private:
  int pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string startError_;
};

// Starts argv[0] with `input` on its stdin, waits at most `limit` and kills it when it takes
// longer.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::string& input = "");

// The last line of `text` (without its line end).
std::string LastLine(const std::string& text);

}  // namespace norvane::testing
