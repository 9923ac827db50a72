// One run of updates, for one PLC or several at once, free of any toolkit. Each PLC is updated by
// a worker thread of its own with its own shared state, update context (links, clock, record)
// and image cursor; only the read-only image is common to them. A caller feeds the run its PLCs
// (each named by its port, or the USB device search) and gets each one's end once its update has
// ended. The front end that shows the run (the command line's console, later a window's tiles)
// gives each PLC its window as it starts and the words its record keeps of a stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "engine/identify_plc.h"
#include "engine/operator.h"
#include "frontend/run_stop.h"
#include "frontend/update_context.h"
#include "link/link.h"
#include "link/trace/trace_sink.h"

namespace norvane::frontend {

// What every PLC of a run is given.
struct RunSettings {
  std::string model;  // the catalogue model every PLC of the run is
  bool usb = false;   // the model's port list is the USB entry
  // The bytes of the image, which must outlive the run; none: the embedded image.
  std::optional<std::span<const std::uint8_t>> image;
  // The image's SHA-256, worked out once for the whole run (the pin and every record); empty:
  // each record works it out.
  std::string imageSha256;
  std::string imageName;    // the image as the records name it: the file, or the build name
  std::string historyPath;  // where each PLC's update appends its record
  // Each PLC is named by its port (a run of several, a station); else it has no name.
  bool labelled = false;
  // Each PLC is only asked what it is (IdentifyPlc): nothing is erased or written and no record
  // is kept.
  bool identify = false;
  unsigned timeDivisor = 1;  // the worker's waits divided by it (tests only)
};

// A PLC to update.
struct PlcStart {
  // The device to open: the serial port, or for a USB model the device named in place of the
  // USB device search; none: the USB device search. It names the PLC in lines, objects and
  // the record.
  std::optional<std::string> port;
  std::unique_ptr<LinkProvider> links;  // the platform's links, which open `port`
  // What the worker talks to, made around the operator it would have (the recorder before the
  // front end's window), with the PLC's state (which outlives the run's updates); none: that
  // operator. The front end's window then tells each prompt without waiting for it to be
  // answered: the operator around it answers it (a station's slot, by its cable).
  std::function<std::unique_ptr<Operator>(Operator& run, const SharedState& state)> operatorAround;
  trace::TraceSink* trace = nullptr;  // what crosses the links is written to it; null: none
};

// One PLC of a run as its front end sees it.
struct RunPlc {
  std::size_t index = 0;            // in the order the PLCs were added to the run
  std::string label;                // its port in a labelled run (or "USB"); empty otherwise
  std::optional<std::string> port;  // as it was named; none: the USB device search
  SharedState* state = nullptr;     // the PLC's own
  bool answeredAround = false;      // its prompts are answered around its window (operatorAround)
};

// What a PLC stopped before its final message keeps in its record.
struct Interruption {
  std::string cause;    // the record's word: the signal's name
  std::string message;  // the record's sentence
};

// What the run needs of the front end that shows it.
class RunFront {
 public:
  virtual ~RunFront() = default;
  // The PLCs whose updates start now, at one moment: the window of each, in order. The front
  // end keeps them until the run has finished.
  virtual std::vector<Operator*> Start(const std::vector<RunPlc>& plcs,
                                       std::vector<PlcStart>& starts) = 0;
  // `plc` is being stopped by `signal`, with its panel as it stands (an update added after the
  // stop: as it begins): what its record says of the stop. Called under the run's lock.
  virtual Interruption Stopped(int signal, const RunPlc& plc) = 0;
};

// How one PLC's update ended.
struct PlcEnd {
  RunPlc plc;
  // The stop came before the final message, and the record says so.
  bool interrupted = false;
  std::string historyError;                  // why its record could not be kept; empty when it was
  std::optional<Identification> identified;  // an identify: what the look found
};

class UpdateRun {
 public:
  // `program` and `frontEnd` name the program in the records (records/update_recorder.h);
  // `front` and `stop` must outlive the run. `onEnded`, when given, is called on a PLC's worker
  // thread as soon as its update has ended.
  UpdateRun(RunSettings settings, std::string program, std::string frontEnd, RunStop& stop,
            RunFront& front, std::function<void(const PlcEnd&)> onEnded = {});
  ~UpdateRun();  // Finish()
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Starts the updates of `plcs`, at the same moment, each on a thread of its own. Also while
  // earlier ones are running; not after Finish().
  void Add(std::vector<PlcStart> plcs);
  // The run is being stopped by `signal`: call it as the stop is asked for, from any thread.
  // Each PLC whose final message has not come yet is recorded as interrupted; so is each PLC
  // added from now on. Nothing after Finish().
  void Interrupt(int signal);
  // Waits until every update has ended (each returns with its link closed) and returns the ends
  // in the order the PLCs were added.
  std::vector<PlcEnd> Finish();

 private:
  struct Plc;
  void InterruptLocked(Plc& plc);
  void JoinEnded();  // the threads of the updates that have ended (on the caller's thread)
  PlcEnd EndOf(const Plc& plc);

  const RunSettings settings_;
  const HistoryFacts history_;
  RunStop& stop_;
  RunFront& front_;
  const std::function<void(const PlcEnd&)> onEnded_;

  std::mutex mutex_;  // the PLCs, and the stop as they are told of it
  std::vector<std::unique_ptr<Plc>> plcs_;
  int stopSignal_ = 0;  // the signal of the stop; 0 while none was asked for
  bool finished_ = false;
};

}  // namespace norvane::frontend
