#include "cli/update_run.h"

#include <thread>
#include <utility>

#include "frontend/port_rules.h"
#include "build_config.h"
#include "cli/cli_options.h"
#include "cli/identify_report.h"
#include "cli/interrupted_line.h"
#include "core/model_selection.h"
#include "engine/identify_plc.h"
#include "engine/update_worker.h"
#include "frontend/update_context.h"
#include "records/update_recorder.h"

namespace norvane::cli {

namespace {

// The worker's input for one PLC: the model, the port-list entry and the image.
void PrepareState(SharedState& state, const RunSettings& s,
                  const std::optional<std::string>& port) {
  SelectModel(state, s.model);
  frontend::PickPort(state, s.usb ? std::string(frontend::kUsbEntry) : port.value_or(std::string()));
  if (s.image) state.suppliedImage = *s.image;
}

}  // namespace

// One PLC's update: everything its worker touches is its own. The port takes one route from
// here: the port-list entry (PrepareState), the device in place of the USB search (the links)
// and the port the record names.
struct UpdateRun::Plc {
  Plc(UpdateRun& run, PlcStart start, std::unique_ptr<SharedState> ownState,
      PlcProgress& followed, std::string plcLabel)
      : state(std::move(ownState)),
        label(std::move(plcLabel)),
        port(start.port),
        // A slot names the PLC by the slot, and opens it through the slot's links.
        namedPort(run.settings_.usb && !start.slotReplug ? start.port : std::nullopt),
        platform(std::move(start.links)),
        window(run.desk_, run.reporter_, followed, label, std::move(start.slotReplug)),
        context({.state = *state,
                 .window = window,
                 .links = *platform,
                 .stop = run.stop_,
                 .namedPort = namedPort,
                 .trace = start.trace,
                 .history = frontend::HistoryFacts{std::string(kProgramName),
                                                   records::kCommandLine,
                                                   run.settings_.imageName,
                                                   run.settings_.historyPath},
                 .timeDivisor = run.settings_.timeDivisor}) {
    if (start.port) Recorder().SetPort(*start.port);  // the port as it was named
  }

  records::UpdateRecorder& Recorder() { return *context.Recorder(); }
  const records::UpdateRecorder& Recorder() const { return *context.Recorder(); }

  std::unique_ptr<SharedState> state;
  const std::string label;
  const std::optional<std::string> port;  // as it was named; none: the USB device search
  const std::optional<std::string> namedPort;  // opened in place of the USB device search
  std::unique_ptr<LinkProvider> platform;      // the platform's links
  ConsoleOperator window;
  frontend::UpdateContext context;  // the recorder between the worker and `window`
  std::optional<Identification> identified;  // --identify: what the look found; under the mutex
  std::thread thread;

  // Under the run's mutex.
  bool interrupted = false;  // stopped before its final message, and so recorded
  StatusSample atStop{};
  bool ended = false;  // its worker has nothing left to do: joining it waits for no update
};

UpdateRun::UpdateRun(Console& console, RunSettings settings, frontend::RunStop& stop,
                     std::function<void(const PlcOutcome&)> onEnded)
    : settings_(std::move(settings)),
      stop_(stop),
      onEnded_(std::move(onEnded)),
      reporter_(console, settings_.style, settings_.columns, settings_.labelled,
                settings_.liveBlock, settings_.terminalSize),
      desk_{console, stop, settings_.answerAtOnce, settings_.json, {}} {}

UpdateRun::~UpdateRun() { Finish(); }

void UpdateRun::Add(std::vector<PlcStart> plcs) {
  // A run fed for hours (a station) keeps no thread of an update that has ended.
  JoinEnded();
  std::vector<std::unique_ptr<SharedState>> states;
  std::vector<ProgressReporter::NewPlc> followed;
  for (const PlcStart& start : plcs) {
    auto state = std::make_unique<SharedState>();
    PrepareState(*state, settings_, start.port);
    const std::string label =
        settings_.labelled ? start.port.value_or(std::string(frontend::kUsbEntry)) : std::string();
    followed.push_back({label, state.get()});
    states.push_back(std::move(state));
  }
  // The timers start; an identify has none.
  const std::vector<PlcProgress*> progress =
      settings_.identify ? std::vector<PlcProgress*>(plcs.size(), &notFollowed_)
                         : reporter_.Add(followed);
  std::vector<Plc*> added;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < plcs.size(); ++i) {
      plcs_.push_back(std::make_unique<Plc>(*this, std::move(plcs[i]), std::move(states[i]),
                                            *progress[i], followed[i].label));
      added.push_back(plcs_.back().get());
      // A stop that came first is this update's too: it is recorded as the worker begins.
      if (stopSignal_ != 0) InterruptLocked(*added.back());
    }
  }
  for (Plc* plc : added) {
    plc->thread = std::thread([this, plc] {
      if (settings_.identify) {
        Identification found = IdentifyPlc(*plc->state, plc->context.Links());  // the link closed
        std::lock_guard<std::mutex> lock(mutex_);
        plc->identified = std::move(found);
      } else {
        StartBurn(plc->context.Params());  // returns with the link closed
      }
      if (onEnded_) onEnded_(OutcomeOf(*plc));
      std::lock_guard<std::mutex> lock(mutex_);
      plc->ended = true;
    });
  }
}

void UpdateRun::JoinEnded() {
  std::vector<Plc*> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& plc : plcs_) {
      if (plc->ended && plc->thread.joinable()) ended.push_back(plc.get());
    }
  }
  for (Plc* plc : ended) plc->thread.join();
}

void UpdateRun::Interrupt(int signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_ || stopSignal_ != 0) return;
  stopSignal_ = signal;
  for (auto& plc : plcs_) InterruptLocked(*plc);
}

void UpdateRun::InterruptLocked(Plc& plc) {
  plc.atStop = SampleStatus(*plc.state);
  if (settings_.identify) {  // a look writes nothing and keeps no record
    plc.interrupted = !plc.identified;  // the stop cut it short
    return;
  }
  plc.interrupted = plc.Recorder().Interrupt(SignalName(stopSignal_),
                                           InterruptedLine(stopSignal_, plc.atStop));
}

std::vector<PlcOutcome> UpdateRun::Finish() {
  // Only the caller's thread adds PLCs, so the list stays as it is while they are joined.
  for (auto& plc : plcs_) {
    if (plc->thread.joinable()) plc->thread.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  reporter_.Stop();
  std::vector<PlcOutcome> outcomes;
  for (const auto& plc : plcs_) outcomes.push_back(OutcomeOf(*plc));
  return outcomes;
}

PlcOutcome UpdateRun::OutcomeOf(const Plc& plc) {
  std::lock_guard<std::mutex> lock(mutex_);
  PlcOutcome outcome{plc.label, plc.window.FinalMessage(), plc.interrupted, plc.atStop,
                     plc.Recorder().HistoryError(), {}};
  if (plc.identified) {
    Identification found = *plc.identified;
    // The pin ends the update before anything else would.
    if (!settings_.imageRefusal.empty()) {
      found.mayWrite = false;
      found.message = settings_.imageRefusal;
    }
    const std::string port = plc.port.value_or(std::string(frontend::kUsbEntry));
    const IdentifyFacts facts{port, plc.state->selectedPLCIdx, settings_.imageName, &found};
    outcome.identified = PlcOutcome::Identified{IdentifyLine(facts), IdentifyEvent(facts),
                                                found.mayWrite};
  }
  return outcome;
}

}  // namespace norvane::cli
