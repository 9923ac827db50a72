// The station: every PLC of the USB model plugged into one of the machine's USB ports (a slot)
// gets its update at once, on a worker of the command line's one run, with nobody at the
// keyboard. A re-plug prompt is answered by the slot's device leaving and coming back; the slot
// shows its result until the PLC is unplugged, and is then ready for the next one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/run_outcome.h"
#include "cli/station_board.h"
#include "cli/update_run.h"
#include "link/link.h"
#include "link/posix/usb_hotplug.h"

namespace norvane::cli {

struct StationSettings {
  RunSettings run;  // labelled; the model a USB one
  std::chrono::milliseconds replugTimeout{std::chrono::seconds(120)};  // --replug-timeout
  int maxUpdates = 0;  // --max-updates; 0: until stopped
  // The platform's links for one update; the station opens the slot's device through them.
  std::function<std::unique_ptr<LinkProvider>()> links;
  // Told of each slot event as it is reported (slot, state), under the station's lock: it
  // must not call the station. For those who watch the station in the same process.
  std::function<void(const std::string&, const std::string&)> onSlotEvent;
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

  // The PLC plugged into `slot`, opened through `platform` (the slot's links call it).
  OpenResult OpenSlot(const std::string& slot, LinkProvider& platform);

 private:
  struct Slot {
    std::string devNode;     // the device plugged in; empty while none is
    bool busy = false;       // an update runs
    bool awaiting = false;   // its update waits for the re-plug
    bool left = false;       // the device left since the re-plug prompt
    bool timedOut = false;   // it did not come back in time: the update cannot go on
    int update = 0;          // the number of its update in the station
  };

  // `atStart`: the device was plugged in before the station started.
  void Handle(const UsbPlugEvent& event, bool atStart = false);
  // The slot's update, to add; `how` is what the slot's line says of it.
  std::vector<PlcStart> Start(const std::string& slot, Slot& s, const std::string& how);
  void AwaitReplug(const std::string& slot);
  void Ended(const PlcOutcome& outcome);
  // A slot event: a line on stderr, or a JSON object on stdout.
  void Tell(const std::string& slot, const std::string& state, const std::string& device,
            const std::string& message);
  void Wake();

  Console& console_;
  const StationSettings settings_;
  frontend::RunStop& stop_;
  int wake_[2] = {-1, -1};  // readable once the loop has to look again (stop, last update)

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Slot> slots_;
  int started_ = 0;
  int ended_ = 0;
  OutcomeTally tally_;
  StationBoard board_;  // drawn by the run's reporter on a terminal
  std::unique_ptr<UpdateRun> run_;  // last: its workers end before the slots go
};

// The failure message of a slot whose PLC was not plugged back within the time limit.
std::string ReplugTimeoutText(const std::string& slot, std::chrono::milliseconds limit);

}  // namespace norvane::cli
