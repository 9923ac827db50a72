// One run of the command line's update, for one PLC or several at once: the run of
// frontend/update_run.h shown on the console. One reporter shows every PLC, each PLC's window is
// the console (one prompt at a time), and each PLC's outcome is told in the command line's words.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/console_operator.h"
#include "cli/interrupt.h"
#include "cli/progress_reporter.h"
#include "cli/run_outcome.h"
#include "frontend/update_run.h"
#include "link/link.h"

namespace norvane::cli {

// The run's settings (frontend/update_run.h), and how the console shows it.
struct RunSettings : frontend::RunSettings {
  bool answerAtOnce = false;  // --yes
  bool json = false;
  ReportStyle style = ReportStyle::Lines;
  int columns = 80;  // of the terminal, for the live bar or lines
  // What the live block of a labelled run on a terminal shows; none: a line per PLC.
  LiveBlockLines liveBlock;
  // The terminal's size as it is before each drawing of the block; none: `columns` wide.
  std::function<TerminalSize()> terminalSize;
  // The refusal of the image by the pin of the one image that may be written: with
  // --identify, the verdict for every PLC; empty when the pin allows it or there is none.
  std::string imageRefusal;
};

// A PLC to update (frontend/update_run.h).
using PlcStart = frontend::PlcStart;

class UpdateRun final : private frontend::RunFront {
 public:
  // `onEnded`, when given, is called on a PLC's worker thread as soon as its update has ended.
  UpdateRun(Console& console, RunSettings settings, frontend::RunStop& stop,
            std::function<void(const PlcOutcome&)> onEnded = {});
  ~UpdateRun() override;  // Finish()
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Starts the updates of `plcs`, at the same moment, each on a thread of its own. Also while
  // earlier ones are running; not after Finish().
  void Add(std::vector<PlcStart> plcs) { run_.Add(std::move(plcs)); }
  // The run is being stopped by `signal`: call it as the stop is asked for, from any thread.
  // Each PLC whose final message has not come yet is recorded as interrupted, with its panel
  // as it stands for its line; so is each PLC added from now on. Nothing after Finish().
  void Interrupt(int signal) { run_.Interrupt(signal); }
  // Waits until every update has ended (each returns with its link closed), ends the reporting
  // and returns the outcomes in the order the PLCs were added.
  std::vector<PlcOutcome> Finish();

 private:
  // A PLC as the console shows it.
  struct Shown {
    std::unique_ptr<ConsoleOperator> window;
    StatusSample atStop{};  // the panel when the stop was asked for; under the mutex
    std::string stopLine;   // what its record says of the stop; under the mutex
  };

  std::vector<Operator*> Start(const std::vector<frontend::RunPlc>& plcs,
                               std::vector<PlcStart>& starts) override;
  frontend::Interruption Stopped(int signal, const frontend::RunPlc& plc) override;
  PlcOutcome OutcomeOf(const frontend::PlcEnd& end);

  const RunSettings settings_;
  const std::function<void(const PlcOutcome&)> onEnded_;
  ProgressReporter reporter_;
  // What the PLCs of an identify are followed by: nothing reports their progress, as they
  // make none, and they show no message.
  PlcProgress notFollowed_;
  PromptDesk desk_;
  std::mutex mutex_;                           // `shown_`
  std::vector<std::unique_ptr<Shown>> shown_;  // in the order the PLCs were added
  frontend::UpdateRun run_;                    // the last: its threads end before the windows go
};

}  // namespace norvane::cli
