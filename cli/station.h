// The command line's station (frontend/station_slots.h): the slots fed by the device events of
// libudev's monitor, each slot's update a worker of the command line's one run, the slot events
// and results as lines (or JSON objects), and the board on a terminal drawn from the slots'
// snapshot.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/run_outcome.h"
#include "cli/update_run.h"
#include "frontend/station_slots.h"
#include "link/link.h"
#include "link/posix/usb_hotplug.h"

namespace norvane::cli {

struct StationSettings {
  RunSettings run;  // labelled; the model a USB one
  std::chrono::milliseconds replugTimeout{std::chrono::seconds(120)};  // --replug-timeout
  int maxUpdates = 0;  // --max-updates; 0: until stopped
  // The platform's links for one update; the station opens the slot's device through them.
  std::function<std::unique_ptr<LinkProvider>()> links;
  // Told of each slot event as it is reported, under the station's lock: it must not call the
  // station. For those who watch the station in the same process.
  std::function<void(const frontend::SlotTold&)> onSlotEvent;
};

struct StationResult {
  std::vector<PlcOutcome> outcomes;  // in the order the updates started
  OutcomeTally tally;
  int exitStatus = 0;
};

class Station {
 public:
  Station(Console& console, StationSettings settings, frontend::RunStop& stop);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // The station is being stopped by `signal` (any thread): the updates in progress end as a
  // stopped update ends, and Run returns once they have.
  void Interrupt(int signal);
  // Serves the slots from `monitor`'s events until stopped, or until --max-updates updates
  // have ended, the PLCs `present` when it starts first; each update's result is reported as
  // it ends, the summary at the end.
  StationResult Run(UsbHotplugMonitor& monitor, const std::vector<UsbPlugEvent>& present = {});

  // The slots as they stand.
  std::vector<frontend::SlotView> Snapshot() const { return slots_.Snapshot(); }

 private:
  void Handle(const UsbPlugEvent& event, bool atStart = false);
  void Ended(const PlcOutcome& outcome);
  // A slot event: a line on stderr, or a JSON object on stdout.
  void Tell(const frontend::SlotTold& told);
  void Wake();

  Console& console_;
  const StationSettings settings_;
  frontend::RunStop& stop_;
  int wake_[2] = {-1, -1};  // readable once the loop has to look again (stop, last update)

  frontend::StationSlots slots_;
  std::mutex tallyMutex_;
  OutcomeTally tally_;
  std::unique_ptr<UpdateRun> run_;  // last: its workers end before the slots go
};

}  // namespace norvane::cli
