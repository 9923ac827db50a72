// What every front end (the two windows, the command line's run and station, the tests) builds
// an update from, one per worker: the shared state, the operator, the platform's links, the
// named port, the trace, the history and the stop go in; the context puts the links together
// (traced, the named port in place of the USB device search, stoppable), keeps the clock and
// the recorder, and hands the worker its parameters. A window runs update after update through
// its one context; the command line has one for each PLC.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/burn_params.h"
#include "frontend/named_port_links.h"
#include "frontend/run_stop.h"
#include "link/trace/trace_sink.h"
#include "records/update_recorder.h"

namespace norvane::frontend {

// Where and as what the updates' records are kept (records/update_recorder.h).
struct HistoryFacts {
  std::string program;   // the program's name
  std::string frontEnd;  // records::kCommandLine, kLinuxWindow or kWindowsWindow
  std::string image;     // the image as the records name it: the file, or the build name
  std::string path;      // the history file
};

struct UpdateParts {
  SharedState& state;
  Operator& window;     // the front end's operator, which the recorder stands in front of
  LinkProvider& links;  // the platform's
  RunStop& stop;
  // The device opened in place of the USB device search, and whether only while it is the
  // selection's port-list entry (a window) or always (the command line).
  std::optional<std::string> namedPort = std::nullopt;
  bool namedPortWhileSelected = false;
  trace::TraceSink* trace = nullptr;  // what crosses the links is written to it; null: none
  // The history each update appends its record to; none: no record is kept.
  std::optional<HistoryFacts> history = std::nullopt;
  // A test's clock, its waits skipped once stopped; null: real time, cut short by the stop and
  // divided by `timeDivisor` (tests only).
  Clock* clock = nullptr;
  unsigned timeDivisor = 1;
};

class UpdateContext {
 public:
  // Everything `parts` refers to must outlive the context and every run it starts.
  explicit UpdateContext(UpdateParts parts);
  UpdateContext(const UpdateContext&) = delete;
  UpdateContext& operator=(const UpdateContext&) = delete;

  // Keeps the history from the next run on, when the context was made without one (a window
  // whose history is set up after it); returns the recorder.
  records::UpdateRecorder& KeepHistory(HistoryFacts facts);

  // The worker's parameters: the recorder (or the operator when no history is kept), the
  // state, the links and the clock.
  BurnParams* Params() { return &params_; }
  LinkProvider& Links() { return stoppable_; }
  // Null when no history is kept.
  records::UpdateRecorder* Recorder() { return recorder_.get(); }
  const records::UpdateRecorder* Recorder() const { return recorder_.get(); }
  RunStop& Stop() { return stop_; }

 private:
  static LinkProvider& Traced(std::unique_ptr<LinkProvider>& holder, LinkProvider& links,
                              trace::TraceSink* trace);
  static LinkProvider& Named(std::optional<NamedPortLinks>& holder, LinkProvider& links,
                             const UpdateParts& parts);

  SharedState& state_;
  Operator& window_;
  RunStop& stop_;
  std::unique_ptr<LinkProvider> traced_;  // with a trace
  std::optional<NamedPortLinks> named_;   // with a named port
  StoppableLinks stoppable_;
  StoppableClock clock_;
  std::unique_ptr<records::UpdateRecorder> recorder_;
  BurnParams params_;
};

}  // namespace norvane::frontend
