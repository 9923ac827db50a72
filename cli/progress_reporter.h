// The command line's stand-in for the window's two timers: a seconds timer that adds one to
// elapsedTime each second until the worker stops it, and a look at the panel values (every
// 25 ms while the loader erases or programs, every 400 ms before) that reports what changed
// (live bar, lines, or JSON objects).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cli/console.h"
#include "cli/status_text.h"
#include "engine/core/shared_state.h"

namespace norvane::cli {

enum class ReportStyle {
  LiveBar,  // stderr is a terminal: one line redrawn in place
  Lines,    // a line per phase and per 10 % step, none skipped (see StepLines)
  Json,     // a status object on stdout per change of phase, progress or counters
};

class ProgressReporter {
 public:
  ProgressReporter(SharedState& state, Console& console, ReportStyle style, int columns);
  ~ProgressReporter();  // stops the thread (bounded: it is woken at once)
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Ends the reporting thread; the destructor does it too.
  void Stop();
  // Starts the seconds timer and the reporting, as the Start command does.
  void Start();
  void StopSecondsTimer();
  // While a prompt waits for the operator, the live bar is not drawn over it.
  void SetPromptOpen(bool open);
  // Reports the values as they stand and then nothing more: the final message has come and
  // the clean-up that follows is not progress.
  void Freeze();

 private:
  void Run();
  void TickLocked(std::chrono::steady_clock::time_point now);
  void ReportLocked();
  void ReportSampleLocked(const StatusSample& now);

  SharedState& state_;
  Console& console_;
  const ReportStyle style_;
  const int columns_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool frozen_ = false;
  bool promptOpen_ = false;
  bool timerRunning_ = false;
  std::chrono::steady_clock::time_point timerStart_{};
  std::int64_t secondsCounted_ = 0;
  bool reportedOnce_ = false;
  std::chrono::steady_clock::time_point lastBarAt_{};  // when the live bar was last drawn
  StatusSample last_{};
  std::thread thread_;
};

}  // namespace norvane::cli
