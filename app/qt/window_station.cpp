#include "app/qt/window_station.h"

#include <csignal>
#include <utility>

#include "frontend/interrupted_message.h"
#include "link/posix/usb_hotplug.h"

namespace norvane {

namespace {

// How long the watching waits for an event before it looks again; a stop wakes it at once.
constexpr std::chrono::minutes kWatchBound{10};
// The run is told of the close as of a stop; the records say "window closed" (Stopped).
constexpr int kCloseSignal = SIGTERM;

}  // namespace

// The window of one slot's update: the prompts are in the slot's state and its final message in
// the slot's snapshot, so nothing is shown from here and nothing waits; what it keeps is
// whether its seconds still count.
struct WindowStation::Tile final : Operator {
  explicit Tile(SharedState& s) : state(s) {}
  void EnableStart(bool) override {}  // the station has no Start control
  void StopSecondsTimer() override { counting.store(false); }
  void ShowMessage(const OperatorMessage&) override {}
  SharedState& state;
  std::atomic<bool> counting{true};
};

WindowStation::WindowStation(WindowStationSettings settings, frontend::RunStop& stop)
    : settings_(std::move(settings)), stop_(stop), slots_({settings_.replugTimeout, 0, {}}) {
  frontend::RunSettings run = settings_.run;
  run.labelled = true;
  run_ = std::make_unique<frontend::UpdateRun>(std::move(run), "norvane-fwupdate", kStationFrontEnd,
                                               stop_, static_cast<frontend::RunFront&>(*this),
                                               [this](const frontend::PlcEnd& e) { Ended(e); });
}

WindowStation::~WindowStation() {
  Close();
  run_.reset();  // its workers end first: they call back into the slots and the tiles
}

std::string WindowStation::Start() {
  auto monitor = std::make_shared<UsbHotplugMonitor>(settings_.vendorId);
  if (!monitor->Ok()) return monitor->Error();
  watcher_ = std::thread([this, monitor] {
    const std::vector<UsbPlugEvent> present = settings_.updatePresent ? monitor->Present()
                                                                      : std::vector<UsbPlugEvent>{};
    for (const UsbPlugEvent& event : present) {
      if (stop_.Requested()) return;
      Handle(event, /*atStart=*/true);
    }
    while (!stop_.Requested()) {
      if (auto event = monitor->Next(kWatchBound, stop_.WakeDescriptor())) Handle(*event, false);
    }
  });
  return {};
}

void WindowStation::Close() {
  if (closed_.exchange(true)) return;
  run_->Interrupt(kCloseSignal);
  stop_.Request();
  slots_.Stop();  // the re-plug waits end
  if (watcher_.joinable()) watcher_.join();
  run_->Finish();
}

void WindowStation::Handle(const UsbPlugEvent& event, bool atStart) {
  if (!slots_.Handle(event, atStart)) return;
  const std::string& slot = event.port;
  std::vector<frontend::PlcStart> plcs;
  plcs.push_back({slot, slots_.Links(slot, settings_.links()),
                  [this, slot](Operator& run, const SharedState& state) {
                    return slots_.OperatorAround(slot, run, state);
                  }});
  ++running_;
  // Add starts the worker, which may call back at once: the slots are not held meanwhile.
  run_->Add(std::move(plcs));
}

std::vector<Operator*> WindowStation::Start(const std::vector<frontend::RunPlc>& plcs,
                                            std::vector<frontend::PlcStart>&) {
  std::vector<Operator*> windows;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const frontend::RunPlc& plc : plcs) {
    tiles_.push_back(std::make_unique<Tile>(*plc.state));
    windows.push_back(tiles_.back().get());
  }
  return windows;
}

frontend::Interruption WindowStation::Stopped(int, const frontend::RunPlc& plc) {
  return {frontend::kClosedCause,
          frontend::InterruptedMessage("closing the window", Get(plc.state->flashStatus),
                                       Get(plc.state->progress), plc.state->lastCheck.load(),
                                       settings_.run.usb)};
}

void WindowStation::Ended(const frontend::PlcEnd& end) {
  {
    const frontend::SlotView view = slots_.View(end.plc.label);
    std::lock_guard<std::mutex> lock(mutex_);
    if (end.interrupted) {
      ++counts_.interrupted;
    } else if (view.lastResult && view.lastResult->kind == MessageKind::Success) {
      ++counts_.succeeded;
    } else {
      ++counts_.failed;
    }
    tiles_[end.plc.index]->counting.store(false);
  }
  slots_.Ended(end.plc.label);
  --running_;
}

StationCounts WindowStation::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

bool WindowStation::UpdatesRunning() const { return running_.load() > 0; }

void WindowStation::TickSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& tile : tiles_) {
    if (tile->counting.load()) Set(tile->state.elapsedTime, Get(tile->state.elapsedTime) + 1);
  }
}

}  // namespace norvane
