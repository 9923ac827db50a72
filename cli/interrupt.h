// Stopping an update when the program is asked to end (SIGINT, SIGTERM, SIGHUP; on Windows the
// console's Ctrl-C, Ctrl-Break, close, logoff and shutdown): what turns the signals or events
// into the stop (frontend/run_stop.h), and the operator's line that it can cut short. Each
// platform provides interrupt_<platform>.cpp.
//
// The worker keeps running on its own thread and keeps its link: a stop only makes every later
// link operation, wait and prompt of the run end at once, so the run runs out by itself, closes
// its link and returns; the command line then reports the interruption.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "frontend/run_stop.h"

namespace norvane::cli {

// For its lifetime, SIGINT, SIGTERM and SIGHUP (those the program was not started to ignore)
// are taken by a thread of its own: the first calls `onFirst` with the signal's number; a later
// one changes nothing, so that it cannot cut off the record, the trace or the release of the
// port while the run stops (which takes a fraction of a second). SIGPIPE is ignored meanwhile, so
// that a reader who goes away costs the output, which is reported, and not the update.
// Construct it before any other thread is started: the signals are blocked in the calling
// thread, and the threads it starts later inherit that.
// Windows: a console control handler does the same. Ctrl-C is SIGINT and Ctrl-Break SIGBREAK
// (a second of either is taken and changes nothing); closing the console,
// logging off and shutting down are SIGTERM, and the handler holds the program until the run
// has ended or the system's few seconds are nearly over.
class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void(int)> onFirst);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  std::function<void(int)> onFirst_;
  int signals_ = -1;  // POSIX: the signalfd
  int quit_[2] = {-1, -1};
  bool active_ = false;
  std::thread thread_;
};

// "SIGINT", "SIGTERM", "SIGHUP" ("Ctrl-C", "Ctrl-Break", "the console closing" on Windows);
// "signal N" for another.
std::string SignalName(int signal);

enum class LineRead { Line, Ended, Stopped };
// Waits for the operator's line on the standard input: Line once a line end arrived, Ended when
// the input has ended, Stopped as soon as a stop is requested.
LineRead ReadOperatorLine(frontend::RunStop& stop);

}  // namespace norvane::cli
