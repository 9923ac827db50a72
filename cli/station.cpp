#include "cli/station.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "cli/json_text.h"
#include "cli/plc_label.h"
#include "cli/station_board.h"

namespace norvane::cli {

namespace {

// How long the loop waits for an event before it looks again; every stop and every last
// update wakes it at once.
constexpr std::chrono::minutes kLoopBound{10};

}  // namespace

Station::Station(Console& console, StationSettings settings, frontend::RunStop& stop)
    : console_(console),
      settings_(std::move(settings)),
      stop_(stop),
      slots_({settings_.replugTimeout, settings_.maxUpdates,
              [this](const frontend::SlotTold& told) { Tell(told); }}) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  RunSettings run = settings_.run;
  // The board draws the slots as they stand, each with its newest update's panel.
  run.liveBlock = [this](const std::vector<const PlcProgress*>&, const TerminalSize& size) {
    return StationBoardLines(slots_.Snapshot(), size);
  };
  run_ = std::make_unique<UpdateRun>(console_, std::move(run), stop_,
                                     [this](const PlcOutcome& o) { Ended(o); });
}

Station::~Station() {
  run_.reset();  // its workers end first: they call back into the slots
  // Closed only once the run is gone, as an update that ends may still write to the pipe through
  // Wake.
  for (const int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void Station::Wake() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);  // full: awake already
  }
}

void Station::Interrupt(int signal) {
  run_->Interrupt(signal);
  stop_.Request(signal);
  slots_.Stop();  // the re-plug waits end
  Wake();
}

StationResult Station::Run(UsbHotplugMonitor& monitor, const std::vector<UsbPlugEvent>& present) {
  for (const UsbPlugEvent& event : present) {
    if (stop_.Requested()) break;  // stopped as it started: nothing more begins
    Handle(event, /*atStart=*/true);
  }
  while (!stop_.Requested() && !slots_.AllUpdatesEnded()) {
    if (auto event = monitor.Next(kLoopBound, wake_[0])) Handle(*event);
  }
  StationResult result;
  result.outcomes = run_->Finish();  // the updates in progress run out: a stop closes links
  std::lock_guard<std::mutex> lock(tallyMutex_);
  result.tally = tally_;
  result.exitStatus = tally_.ExitStatus(stop_.Signal());
  ReportSummary(console_, tally_, result.exitStatus, settings_.run.json, true);
  return result;
}

void Station::Handle(const UsbPlugEvent& event, bool atStart) {
  if (!slots_.Handle(event, atStart)) return;
  const std::string& slot = event.port;
  std::vector<PlcStart> plcs;
  plcs.push_back({slot, slots_.Links(slot, settings_.links()),
                  [this, slot](Operator& run, const SharedState& state) {
                    return slots_.OperatorAround(slot, run, state);
                  }});
  // Add starts the worker, which may call back at once: the slots are not held meanwhile.
  run_->Add(std::move(plcs));
}

void Station::Ended(const PlcOutcome& outcome) {
  // A PLC unplugged during its update was told as the slot's event; its record says so too.
  const frontend::SlotState state = slots_.View(outcome.label).state;
  const bool unplugged = state == frontend::SlotState::Lost ||
                         state == frontend::SlotState::LostHeld;
  const OutcomeEnd end = ReportOutcome(console_, outcome, stop_.Signal(), settings_.run.json, true,
                                       /*reasonTold=*/unplugged);
  {
    std::lock_guard<std::mutex> lock(tallyMutex_);
    tally_.Count(end);
  }
  slots_.Ended(outcome.label);
  if (slots_.AllUpdatesEnded()) Wake();
}

void Station::Tell(const frontend::SlotTold& told) {
  if (settings_.onSlotEvent) settings_.onSlotEvent(told);
  const std::string state(frontend::NoticeName(told.notice));
  if (settings_.run.json) {
    text::Json object;
    object["event"] = "slot";
    object["state"] = state;
    if (!told.device.empty()) object["device"] = told.device;
    object["message"] = told.message;
    console_.Out(LabelledObject(told.slot, object));
  } else {
    console_.Err(LabelledLine(
        told.slot, told.device.empty() ? told.message : told.message + " (" + told.device + ")"));
  }
}

}  // namespace norvane::cli
