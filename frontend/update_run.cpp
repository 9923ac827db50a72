#include "frontend/update_run.h"

#include <thread>
#include <utility>

#include "core/model_selection.h"
#include "engine/update_worker.h"
#include "frontend/port_rules.h"
#include "records/update_recorder.h"

namespace norvane::frontend {

namespace {

// The worker's input for one PLC: the model, the port-list entry and the image.
void PrepareState(SharedState& state, const RunSettings& s,
                  const std::optional<std::string>& port) {
  SelectModel(state, s.model);
  PickPort(state, s.usb ? std::string(kUsbEntry) : port.value_or(std::string()));
  if (s.image) {
    state.suppliedImage = *s.image;
    state.suppliedImageSha256 = s.imageSha256;
  }
}

}  // namespace

// One PLC's update: everything its worker touches is its own. The port takes one route from
// here: the port-list entry (PrepareState), the device in place of the USB search (the links)
// and the port the record names.
struct UpdateRun::Plc {
  Plc(UpdateRun& run, PlcStart start, RunPlc seen, std::unique_ptr<SharedState> ownState,
      Operator& window)
      : state(std::move(ownState)),
        plc(std::move(seen)),
        platform(std::move(start.links)),
        context({.state = *state,
                 .window = window,
                 .links = *platform,
                 .stop = run.stop_,
                 .namedPort = run.settings_.usb ? plc.port : std::nullopt,
                 .trace = start.trace,
                 .history = run.history_,
                 .timeDivisor = run.settings_.timeDivisor}),
        around(start.operatorAround ? start.operatorAround(*context.Params()->window, *state)
                                    : nullptr),
        params(*context.Params()) {
    if (around) params.window = around.get();
    if (plc.port) Recorder().SetPort(*plc.port);  // the port as it was named
  }

  records::UpdateRecorder& Recorder() { return *context.Recorder(); }
  const records::UpdateRecorder& Recorder() const { return *context.Recorder(); }

  std::unique_ptr<SharedState> state;
  const RunPlc plc;
  std::unique_ptr<LinkProvider> platform;  // the platform's links
  UpdateContext context;             // the recorder between the worker (or `around`) and the window
  std::unique_ptr<Operator> around;  // PlcStart::operatorAround
  BurnParams params;                 // the context's, with `around` as the worker's operator
  std::optional<Identification> identified;  // an identify: what the look found; under the mutex
  std::thread thread;

  // Under the run's mutex.
  bool interrupted = false;  // stopped before its final message, and so recorded
  bool ended = false;        // its worker has nothing left to do: joining it waits for no update
};

UpdateRun::UpdateRun(RunSettings settings, std::string program, std::string frontEnd, RunStop& stop,
                     RunFront& front, std::function<void(const PlcEnd&)> onEnded)
    : settings_(std::move(settings)),
      history_{std::move(program), std::move(frontEnd), settings_.imageName, settings_.historyPath},
      stop_(stop),
      front_(front),
      onEnded_(std::move(onEnded)) {}

UpdateRun::~UpdateRun() { Finish(); }

void UpdateRun::Add(std::vector<PlcStart> plcs) {
  // A run fed for hours (a station) keeps no thread of an update that has ended.
  JoinEnded();
  std::vector<std::unique_ptr<SharedState>> states;
  std::vector<RunPlc> seen;
  std::size_t next = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next = plcs_.size();  // only the caller's thread adds PLCs
  }
  for (const PlcStart& start : plcs) {
    auto state = std::make_unique<SharedState>();
    PrepareState(*state, settings_, start.port);
    const std::string label = settings_.labelled ? start.port.value_or(std::string(kUsbEntry))
                                                 : std::string();
    seen.push_back({next++, label, start.port, state.get(),
                    static_cast<bool>(start.operatorAround)});
    states.push_back(std::move(state));
  }
  // The front end's windows; its timers start.
  const std::vector<Operator*> windows = front_.Start(seen, plcs);
  std::vector<Plc*> added;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < plcs.size(); ++i) {
      plcs_.push_back(std::make_unique<Plc>(*this, std::move(plcs[i]), std::move(seen[i]),
                                            std::move(states[i]), *windows[i]));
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
        StartBurn(&plc->params);  // returns with the link closed
      }
      if (onEnded_) onEnded_(EndOf(*plc));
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
  // Before the links go silent (the stop is requested after this): their failures count nothing.
  plc.plc.state->stopping.store(true);
  const Interruption words = front_.Stopped(stopSignal_, plc.plc);
  if (settings_.identify) {             // a look writes nothing and keeps no record
    plc.interrupted = !plc.identified;  // the stop cut it short
    return;
  }
  plc.interrupted = plc.Recorder().Interrupt(words.cause, words.message);
}

std::vector<PlcEnd> UpdateRun::Finish() {
  // Only the caller's thread adds PLCs, so the list stays as it is while they are joined.
  for (auto& plc : plcs_) {
    if (plc->thread.joinable()) plc->thread.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  std::vector<PlcEnd> ends;
  for (const auto& plc : plcs_) ends.push_back(EndOf(*plc));
  return ends;
}

PlcEnd UpdateRun::EndOf(const Plc& plc) {
  std::lock_guard<std::mutex> lock(mutex_);
  return {plc.plc, plc.interrupted, plc.Recorder().HistoryError(), plc.identified};
}

}  // namespace norvane::frontend
