// Runs a program as a separate process with its stdout and stderr kept apart, for the tests of
// the command line; any standard descriptor can instead be closed or opened on a file (a
// terminal, /dev/full), and the program can be started in a session of its own, or with a
// state folder (XDG_STATE_HOME) the test names. Otherwise it inherits the test program's own
// folders (tests/support/own_state.cpp).
#pragma once

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::testing {

struct ProcessResult {
  int exitStatus = -1;    // the exit code, or 128 + the signal that ended it
  bool signaled = false;  // ended by a signal rather than by exiting
  bool timedOut = false;
  std::string out;
  std::string err;
};

// What the child gets as one of its descriptors 0-2.
struct StdStream {
  enum class Kind { Pipe, Closed, File };
  Kind kind = Kind::Pipe;
  std::string path;  // Kind::File
  int flags = O_RDWR;

  static StdStream Closed() { return {Kind::Closed, "", 0}; }
  static StdStream File(std::string path, int flags = O_RDWR) {
    return {Kind::File, std::move(path), flags};
  }
};

struct SpawnOptions {
  std::string input;       // written to a piped stdin
  bool holdInput = false;  // keep a piped stdin open (no end of input) until Finish
  StdStream in, out, err;
  // setsid() first: a terminal then opened as File without O_NOCTTY becomes the program's
  // controlling terminal, and the program leads its foreground process group.
  bool newSession = false;
  // The program's XDG_STATE_HOME, where its usual history goes; empty: the test program's own.
  std::string stateHome;
};

// A program running alongside the test (the simulated PLC while the command line updates it).
// It starts with SIGINT, SIGTERM, SIGHUP and SIGPIPE at their default actions and no signal
// blocked, whatever the test runner was started with.
class ChildProcess {
 public:
  // Starts argv[0] (a path) with `input` on its stdin, which is then closed.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& input = "");
  ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options);
  ~ChildProcess();  // kills the child if Finish was not called
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  int Pid() const { return pid_; }
  // Sends `signal` to the child while it runs.
  void Signal(int signal) const;
  // Collects the output until the child ends, at most `limit`; past that it is killed.
  ProcessResult Finish(std::chrono::milliseconds limit);
  // Collects the output while the child runs until its stdout (stderr) holds `text`, at most
  // `limit`. What was collected is part of Finish's result.
  bool WaitForOut(std::string_view text, std::chrono::milliseconds limit);
  bool WaitForErr(std::string_view text, std::chrono::milliseconds limit);

 private:
  void Start(const std::vector<std::string>& argv, const SpawnOptions& options);
  // Reads what the pipes hold, waiting at most `waitMs` for something; false once both ended.
  bool Collect(long long waitMs);
  bool WaitForText(const std::string& collected, std::string_view text,
                   std::chrono::milliseconds limit);

  // The command line's JSON lines (on stdout, or in the regular file it went to) and the
  // records it appended to its history, checked against the record format's schemas
  // (records/schema): a line that does not follow them fails the test that ran it.
  void CheckJsonOutput(const ProcessResult& result) const;

  std::vector<std::string> argv_;
  StdStream outStream_;
  std::string historyFile_;       // --history-file, when given
  std::uintmax_t historyAt_ = 0;  // its size at the start: what follows is this run's

  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string startError_;
  std::string outSoFar_, errSoFar_;  // collected so far
};

// Starts argv[0] with `input` on its stdin, waits at most `limit` and kills it when it takes
// longer.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::string& input = "");
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const SpawnOptions& options);

// Waits until the process `pid` has taken `signal`: it is pending neither for the process nor for
// any of its threads. A second signal of the same kind sent after that is a signal of its own
// rather than one merged with the first. False when it was still pending after `limit`.
bool WaitUntilSignalTaken(int pid, int signal, std::chrono::milliseconds limit);

// Fails the running test when a line of `text` that is a JSON object (starts with '{') does not
// follow records/schema/`schema` (history-record.schema.json, cli-event.schema.json, ...), as
// tests/support/json_schema_check.py judges it; `what` names the lines in the failure.
void ExpectJsonLinesFollow(const std::string& schema, const std::string& text,
                           const std::string& what);

// The last line of `text` (without its line end).
std::string LastLine(const std::string& text);

}  // namespace norvane::testing
