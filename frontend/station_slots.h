// The station's slots, fed by device events: every PLC of the USB model plugged into one of the
// computer's USB ports (a slot) gets an update of its own, with nobody at the keyboard. The
// slot's update is answered at its re-plug prompt by the slot's device leaving and coming back
// (the slot's operator, wrapped around the front end's), and opens the slot's device (the
// slot's links). Each slot is a SlotState moved by StepSlot; what the station tells of each
// move goes to the front end as it happens, and the front end draws the slots from a snapshot.
// No toolkit and no console: the command line's station and a window's build on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "engine/operator.h"
#include "frontend/slot_state.h"
#include "link/link.h"
#include "link/usb_plug_event.h"

namespace norvane::frontend {

// What the station tells of a slot.
struct SlotTold {
  std::string slot;
  SlotNotice notice = SlotNotice::None;
  std::string device;  // the slot's device it concerns; empty when it names none
  std::string message;
};

// The status panel of a slot's update: its phase, progress, counters and elapsed seconds.
struct SlotPanel {
  std::int32_t phase = kIdle;
  std::int32_t progress = 0;
  std::int32_t errCounter = 0;
  std::int32_t totalErrCounter = 0;
  std::int32_t elapsed = 0;
};

// A slot as the station holds it, for drawing.
struct SlotView {
  std::string slot;
  SlotState state = SlotState::Empty;
  std::string device;  // the PLC plugged in; empty while none is
  int update = 0;      // the number of its newest update in the station; 0 before the first
  // Its newest update's panel: as it stands while the update runs, as it was at the final
  // message once that has come; none before the first update.
  std::optional<SlotPanel> panel;
  // The final message of its newest update that has shown one, as it was recorded.
  std::optional<OperatorMessage> lastResult;
};

struct StationSlotSettings {
  std::chrono::milliseconds replugTimeout{std::chrono::seconds(120)};
  int maxUpdates = 0;  // the station ends after so many updates; 0: until stopped
  // Told of each slot event as it happens, in order, under the station's lock: it must not call
  // the station.
  std::function<void(const SlotTold&)> tell;
};

class StationSlots {
 public:
  explicit StationSlots(StationSlotSettings settings);
  StationSlots(const StationSlots&) = delete;
  StationSlots& operator=(const StationSlots&) = delete;

  // A device event; `atStart`: the device was plugged in before the station started. Returns
  // whether the slot's update is to start now: the caller starts it with the slot's links and
  // operator (Links, OperatorAround), and calls Ended once it has ended.
  bool Handle(const UsbPlugEvent& event, bool atStart = false);
  // The links of the slot's update over `platform`: the slot's name, opened as a port or in
  // place of the USB device search, is the device plugged into the slot.
  std::unique_ptr<LinkProvider> Links(const std::string& slot,
                                      std::unique_ptr<LinkProvider> platform);
  // The operator the slot's update talks to, around the front end's `inner`, for the update of
  // `state` (which must outlive the station's snapshots of the slot): each re-plug prompt
  // is passed on to `inner` (which tells it and does not wait) and then answered by the slot's
  // device leaving and coming back, or by the time limit; the final message is the station's
  // own when the slot knows more than the worker (the time limit passed, the PLC unplugged).
  std::unique_ptr<Operator> OperatorAround(const std::string& slot, Operator& inner,
                                           const SharedState& state);
  // The slot's update has ended, its link closed.
  void Ended(const std::string& slot);

  // The station is being stopped: the re-plug waits end at once, and an update's end is no
  // longer told (any thread).
  void Stop();
  // Whether --max-updates updates have ended.
  bool AllUpdatesEnded() const;
  // Every slot seen so far, in the order they were first seen.
  std::vector<SlotView> Snapshot() const;
  SlotView View(const std::string& slot) const;

  // The device plugged into `slot`, opened through `platform` (the slot's links call it).
  OpenResult OpenSlot(const std::string& slot, LinkProvider& platform);
  // Waits for the slot's re-plug after its prompt (the slot's operator calls it).
  void AwaitReplug(const std::string& slot);
  // The final message of the slot's update as the station records it (the slot's operator).
  OperatorMessage Final(const std::string& slot, const OperatorMessage& message);

 private:
  struct Slot {
    std::string name;
    SlotState state = SlotState::Empty;
    std::string device;
    int update = 0;
    const SharedState* updateState = nullptr;  // of its newest update
    std::optional<SlotPanel> finalPanel;       // that update's panel at its final message
    std::optional<OperatorMessage> lastResult;
  };
  static SlotView ViewOf(const Slot& s);

  Slot& SlotLocked(const std::string& name);
  // Moves the slot by `event` and tells what the move tells: of `device` (a device event's),
  // or of the slot's own; `atStart`: the update starts on a PLC plugged in before the station.
  void StepLocked(Slot& s, SlotEvent event, const std::string& device = {}, bool atStart = false);
  void TellLocked(const Slot& s, SlotNotice notice, const std::string& device,
                  const std::string& message);
  std::string MessageLocked(const Slot& s, SlotNotice notice, bool atStart) const;

  const StationSlotSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // In the order first seen; few, so looked up in order. A deque: a slot that waits for its
  // re-plug keeps its place while others are added.
  std::deque<Slot> slots_;
  int started_ = 0;
  int ended_ = 0;
  bool stopping_ = false;
};

// The final message of a slot's update whose PLC was not plugged back within `limit` of the
// re-plug prompt; `held`: a PLC is in the slot (it did not come out, or came back late).
std::string ReplugTimeoutText(const std::string& slot, std::chrono::milliseconds limit, bool held);
// The reason recorded for a slot's update that failed after its PLC was unplugged.
std::string UnpluggedReason(const std::string& slot);

}  // namespace norvane::frontend
