// The command line's stand-in for the window's two timers, for every PLC of a run: a seconds
// timer per PLC that adds one to its elapsedTime each second until its worker stops it, and a
// look at the panel values (every 25 ms while a loader erases or programs, every 400 ms before)
// that reports what changed: a live bar, lines, or JSON objects.
//
// A run of one PLC reports without naming it. In a run whose PLCs are labelled (several at
// once) every line starts with the PLC's port, every object carries it as "port", and on a
// terminal each PLC has a live line of its own, the block redrawn in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "cli/status_text.h"
#include "cli/terminal.h"
#include "core/shared_state.h"
#include "engine/operator.h"

namespace norvane::cli {

enum class ReportStyle {
  Live,   // stderr is a terminal: the PLC's line redrawn in place
  Lines,  // a line per phase and per 10 % step, none skipped (see StepLines)
  Json,   // a status object on stdout per change of phase, progress or counters
};

// One PLC as the reporter follows it. Its members are the reporter's, under its lock.
struct PlcProgress {
  std::string label;  // the port that heads its lines; empty in a run of one
  SharedState* state = nullptr;
  bool timerRunning = false;
  std::chrono::steady_clock::time_point timerStart{};
  std::int64_t secondsCounted = 0;
  bool frozen = false;  // the final message has come: nothing more is reported
  std::optional<OperatorMessage> final;
  bool reportedOnce = false;
  StatusSample last{};
};

// The lines of a labelled run's live block, from its PLCs as the reporter follows them (in the
// order they were added, under the reporter's lock) and the terminal's size. It must not call
// the reporter.
using LiveBlockLines = std::function<std::vector<std::string>(
    const std::vector<const PlcProgress*>&, const TerminalSize&)>;

class ProgressReporter {
 public:
  // `labelled`: the PLCs' lines and objects name their port (a run of several). `block`, when
  // given, is what a labelled run's live block shows in place of a line per PLC; `size`, when
  // given, tells the terminal's size before each drawing of the block (else `columns` wide).
  ProgressReporter(Console& console, ReportStyle style, int columns, bool labelled,
                   LiveBlockLines block = {}, std::function<TerminalSize()> size = {});
  ~ProgressReporter();  // stops the thread (bounded: it is woken at once)
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // PLCs whose updates start now, all at the same moment: their seconds timers start, as the
  // Start command starts the window's, and the reporting starts with the first of them. The
  // states must outlive the reporter. Returns one entry per PLC, in order.
  struct NewPlc {
    std::string label;  // its port in a labelled run; empty in a run of one
    SharedState* state;
  };
  std::vector<PlcProgress*> Add(const std::vector<NewPlc>& plcs);
  // Ends the reporting thread and clears the live lines; the destructor does it too.
  void Stop();

  void StopSecondsTimer(PlcProgress& plc);
  // While a prompt waits for the operator, no live line is drawn over it.
  void SetPromptOpen(bool open);
  // Reports the PLC's values as they stand and then nothing more: the final message has come
  // and the clean-up that follows is not progress. Its live line shows the message from now on.
  void Freeze(PlcProgress& plc, const OperatorMessage& final);

 private:
  void Run();
  bool AnyBusyLocked() const;
  void TickLocked(PlcProgress& plc, std::chrono::steady_clock::time_point now);
  void ReportLocked(PlcProgress& plc);
  // The live bar of a run of one; false when it is not drawn yet (too soon, or a prompt is
  // open), so that the values stay to be compared with the next look.
  bool DrawBarLocked(const PlcProgress& plc, const StatusSample& now);
  void DrawLinesLocked(std::chrono::steady_clock::time_point now);
  void ClearLiveLocked();

  Console& console_;
  const ReportStyle style_;
  const int columns_;
  const bool labelled_;
  const LiveBlockLines block_;
  const std::function<TerminalSize()> size_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool promptOpen_ = false;
  std::vector<std::unique_ptr<PlcProgress>> plcs_;
  bool blockShown_ = false;                             // the labelled live block is on the screen
  std::chrono::steady_clock::time_point lastDrawAt_{};  // when the live bar or lines were drawn
  std::thread thread_;
};

}  // namespace norvane::cli
