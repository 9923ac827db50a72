// The station in the window: the station's slots (frontend/station_slots.h) fed by libudev's
// device events on a thread of their own, each slot's update a worker of the one run of
// frontend/update_run.h, and what the window draws taken from the slots' snapshot. No widget
// here: the station window (app/qt/station_window.h) polls the snapshot on its repaint timer
// and counts the seconds of the running updates on its seconds timer.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/run_stop.h"
#include "frontend/station_slots.h"
#include "frontend/update_run.h"
#include "link/link.h"

namespace norvane {

// The front end as the station window's records name it.
inline constexpr char kStationFrontEnd[] = "Linux station window";

struct WindowStationSettings {
  frontend::RunSettings run;  // labelled; the model a USB one
  std::chrono::milliseconds replugTimeout{std::chrono::seconds(120)};  // --replug-timeout
  // The platform's links for one update; the station opens the slot's device through them.
  std::function<std::unique_ptr<LinkProvider>()> links;
  std::string vendorId;  // of the USB devices watched
  // The PLCs on their cables already as the station starts are updated first (tests that plug
  // every PLC themselves turn it off).
  bool updatePresent = true;
};

// The updates the station has ended, by how they ended.
struct StationCounts {
  int succeeded = 0;
  int failed = 0;
  int interrupted = 0;
  bool operator==(const StationCounts&) const = default;
};

class WindowStation final : private frontend::RunFront {
 public:
  // `stop` must outlive the station.
  WindowStation(WindowStationSettings settings, frontend::RunStop& stop);
  ~WindowStation() override;  // Close()
  WindowStation(const WindowStation&) = delete;
  WindowStation& operator=(const WindowStation&) = delete;

  // Starts watching the device events; the PLCs on their cables already are updated first.
  // Returns why the events cannot be watched, or "".
  std::string Start();
  // Ends the station as the window's confirmed close does: every update whose final message has
  // not come is recorded as interrupted (with its panel as it stands) and stopped; returns once
  // the updates and the watching have ended. Only the first call counts.
  void Close();

  std::vector<frontend::SlotView> Snapshot() const { return slots_.Snapshot(); }
  StationCounts Counts() const;
  // Whether an update runs in some slot (from its start until it has ended).
  bool UpdatesRunning() const;
  // One second has passed (the window's seconds timer, GUI thread): each running update whose
  // seconds are not stopped counts it, as the single window's timer 5 does.
  void TickSeconds();

 private:
  struct Tile;  // a slot's update as the window follows it
  std::vector<Operator*> Start(const std::vector<frontend::RunPlc>& plcs,
                               std::vector<frontend::PlcStart>& starts) override;
  frontend::Interruption Stopped(int signal, const frontend::RunPlc& plc) override;
  void Watch();  // the device events' thread
  void Handle(const UsbPlugEvent& event, bool atStart);
  void Ended(const frontend::PlcEnd& end);

  const WindowStationSettings settings_;
  frontend::RunStop& stop_;
  frontend::StationSlots slots_;
  mutable std::mutex mutex_;  // the tiles and the counts
  std::vector<std::unique_ptr<Tile>> tiles_;
  StationCounts counts_;
  std::atomic<int> running_{0};
  std::thread watcher_;
  std::atomic<bool> closed_{false};
  std::unique_ptr<frontend::UpdateRun> run_;  // last: its workers end before the slots go
};

}  // namespace norvane
