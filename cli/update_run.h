// One run of the command line's update, for one PLC or several at once. Each PLC is updated by
// its own worker thread with its own shared state, link, clock, image cursor and record; only
// the read-only image is common to them. One reporter shows them all and one prompt is shown
// at a time. A caller feeds the run its PLCs (each named by its port, or the USB device search)
// and gets each one's outcome once its update has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/console_operator.h"
#include "cli/interrupt.h"
#include "cli/progress_reporter.h"
#include "cli/run_outcome.h"
#include "link/link.h"
#include "link/trace/trace_sink.h"

namespace norvane::cli {

struct RunSettings {
  std::string model;  // the catalogue model every PLC of the run is
  bool usb = false;   // the model's port list is the USB entry
  // The bytes of --image, which must outlive the run; none: the embedded image.
  std::optional<std::span<const std::uint8_t>> image;
  std::string imageName;    // the image as the records name it: the file, or the build name
  std::string historyPath;  // where each PLC's update appends its record
  bool answerAtOnce = false;  // --yes
  bool json = false;
  // Each PLC is named by its port in every line and object (a run of several).
  bool labelled = false;
  ReportStyle style = ReportStyle::Lines;
  int columns = 80;  // of the terminal, for the live bar or lines
  // What the live block of a labelled run on a terminal shows; none: a line per PLC.
  LiveBlockLines liveBlock;
  // The terminal's size as it is before each drawing of the block; none: `columns` wide.
  std::function<TerminalSize()> terminalSize;
  // --identify: each PLC is only asked what it is (IdentifyPlc); nothing is erased or written,
  // no progress is reported and no record is kept.
  bool identify = false;
  // The refusal of the image by the pin of the one image that may be written: with
  // --identify, the verdict for every PLC; empty when the pin allows it or there is none.
  std::string imageRefusal;
  unsigned timeDivisor = 1;  // the worker's waits divided by it (tests only)
};

// A PLC to update.
struct PlcStart {
  // The device to open: the serial port, or for a USB model the device named in place of the
  // USB device search; none: the USB device search.
  std::optional<std::string> port;
  std::unique_ptr<LinkProvider> links;  // the platform's links
  // A station's slot: `port` names the slot (in lines, objects and the record), `links` open
  // the PLC plugged into it, and this answers each re-plug prompt once the slot's device has
  // left and come back (or its time limit has passed) in place of the operator's Enter.
  std::function<void()> slotReplug;
  trace::TraceSink* trace = nullptr;  // what crosses the links is written to it; null: none
};

class UpdateRun {
 public:
  // `onEnded`, when given, is called on a PLC's worker thread as soon as its update has ended.
  UpdateRun(Console& console, RunSettings settings, frontend::RunStop& stop,
            std::function<void(const PlcOutcome&)> onEnded = {});
  ~UpdateRun();  // Finish()
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Starts the updates of `plcs`, at the same moment, each on a thread of its own. Also while
  // earlier ones are running; not after Finish().
  void Add(std::vector<PlcStart> plcs);
  // The run is being stopped by `signal`: call it as the stop is asked for, from any thread.
  // Each PLC whose final message has not come yet is recorded as interrupted, with its panel
  // as it stands for its line; so is each PLC added from now on. Nothing after Finish().
  void Interrupt(int signal);
  // Waits until every update has ended (each returns with its link closed), ends the reporting
  // and returns the outcomes in the order the PLCs were added.
  std::vector<PlcOutcome> Finish();

 private:
  struct Plc;
  void InterruptLocked(Plc& plc);
  void JoinEnded();  // the threads of the updates that have ended (on the caller's thread)
  PlcOutcome OutcomeOf(const Plc& plc);

  const RunSettings settings_;
  frontend::RunStop& stop_;
  const std::function<void(const PlcOutcome&)> onEnded_;
  ProgressReporter reporter_;
  // What the PLCs of an identify are followed by: nothing reports their progress, as they
  // make none, and they show no message.
  PlcProgress notFollowed_;
  PromptDesk desk_;

  std::mutex mutex_;  // the PLCs, and the stop as they are told of it
  std::vector<std::unique_ptr<Plc>> plcs_;
  int stopSignal_ = 0;  // the signal of the stop; 0 while none was asked for
  bool finished_ = false;
};

}  // namespace norvane::cli
