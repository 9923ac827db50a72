/*
 * Keeps one record per USB slot and moves it through StepSlot from two sides: the plug events
 * given to Handle, and the slot's own update, which works through the SlotLinks and SlotOperator
 * wrapped around it. The update's opens resolve to the device now in the slot, and a re-plug
 * prompt blocks its thread in AwaitReplug until plug events answer it. One mutex guards the slots,
 * the counters and the stopping flag; methods ending in Locked expect it held. OperatorAround
 * comes before the update's final message, so that Final has a panel to keep.
 */
#include "frontend/station_slots.h"

#include <utility>

namespace norvane::frontend {

namespace {

// The slot's links: the device plugged into it, through the platform's serial link. The slot's
// name stands for that device, both as a port and in place of the USB device search.
class SlotLinks final : public LinkProvider {
 public:
  SlotLinks(StationSlots& station, std::string slot, std::unique_ptr<LinkProvider> platform)
      : station_(station), slot_(std::move(slot)), platform_(std::move(platform)) {}
  OpenResult OpenComPort(const std::string& name) override {
    // Resolved at each open, not at construction: a PLC that was re-plugged may come back under
    // another device node, which OpenSlot reads afresh.
    return name == slot_ ? station_.OpenSlot(slot_, *platform_) : platform_->OpenComPort(name);
  }
  OpenResult OpenUsbDevice() override { return station_.OpenSlot(slot_, *platform_); }

 private:
  StationSlots& station_;
  const std::string slot_;
  std::unique_ptr<LinkProvider> platform_;
};

// The slot's operator, around the front end's: the prompt is told there and answered here by
// the cable; the final message is the one the station records.
class SlotOperator final : public Operator {
 public:
  SlotOperator(StationSlots& station, std::string slot, Operator& inner)
      : station_(station), slot_(std::move(slot)), inner_(inner) {}
  void EnableStart(bool enabled) override { inner_.EnableStart(enabled); }
  void StopSecondsTimer() override { inner_.StopSecondsTimer(); }
  void ShowMessage(const OperatorMessage& message) override {
    if (IsFinal(message.kind)) {
      inner_.ShowMessage(station_.Final(slot_, message));
      return;
    }
    inner_.ShowMessage(message);  // told, not waited for
    station_.AwaitReplug(slot_);
  }

 private:
  StationSlots& station_;
  const std::string slot_;
  Operator& inner_;
};

SlotPanel PanelOf(const SharedState& state) {
  return {Get(state.flashStatus), Get(state.progress), Get(state.errCounter),
          Get(state.totalErrCounter), Get(state.elapsedTime)};
}

// Tenths are cut, not rounded: 90000 ms gives "90 s", 2500 ms "2.5 s" and 1250 ms "1.2 s".
std::string Seconds(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

}  // namespace

std::string ReplugTimeoutText(const std::string& slot, std::chrono::milliseconds limit, bool held) {
  return "The PLC was not plugged back into " + slot + " within " + Seconds(limit) +
         " of the re-plug prompt, so its update could not go on. " +
         (held ? "Unplug it, then plug it in again" : "Plug it in again") +
         ": its update starts anew (give a longer --replug-timeout if it needs more time).";
}

std::string UnpluggedReason(const std::string& slot) {
  return "The PLC was unplugged from " + slot + " while its update ran.";
}

StationSlots::StationSlots(StationSlotSettings settings) : settings_(std::move(settings)) {}

StationSlots::Slot& StationSlots::SlotLocked(const std::string& name) {
  for (Slot& s : slots_) {
    if (s.name == name) return s;
  }
  slots_.push_back({name, SlotState::Empty, {}, 0, nullptr, std::nullopt, std::nullopt});
  return slots_.back();
}

std::string StationSlots::MessageLocked(const Slot& s, SlotNotice notice, bool atStart) const {
  switch (notice) {
    case SlotNotice::None: return {};
    case SlotNotice::Updating:
      return std::string(atStart ? "plugged in before the station started" : "plugged in") +
             "; update " + std::to_string(s.update) + " starts";
    case SlotNotice::Replug:
      return "unplug the PLC and plug it back in; the station goes on when it is back";
    case SlotNotice::Unplugged: return "unplugged; plug it back in";
    case SlotNotice::Replugged: return "plugged back in; the update goes on";
    case SlotNotice::ReplugTimeout:
      return "not plugged back in within " + Seconds(settings_.replugTimeout) +
             " of the re-plug prompt: its update cannot go on";
    case SlotNotice::Lost: return "unplugged while its update runs";
    case SlotNotice::Ignored:
      // StepLocked has set the new state by now: a device arriving in a Lost slot is judged as
      // LostHeld, whose update still runs.
      return UpdateRuns(s.state)
                 ? "a device appeared while the slot's update runs; it is not started again"
                 : "a device appeared while the slot shows its result; unplug the PLC first";
    case SlotNotice::Done: return "unplug the PLC to ready the slot for the next one";
    case SlotNotice::Ready: return "ready for the next PLC";
  }
  return {};
}

void StationSlots::TellLocked(const Slot& s, SlotNotice notice, const std::string& device,
                              const std::string& message) {
  // Runs with the mutex held, which keeps the notices in the order of the moves; `tell` must
  // therefore not call back into a method that locks it.
  if (settings_.tell) settings_.tell({s.name, notice, device, message});
}

void StationSlots::StepLocked(Slot& s, SlotEvent event, const std::string& device, bool atStart) {
  const SlotStep step = StepSlot(s.state, event);
  // The state moves even when nothing is told: an update that ends during a stop still leaves its
  // slot Done or Empty, and only the notice is skipped.
  s.state = step.state;
  if (step.notice == SlotNotice::None) return;
  if (event == SlotEvent::Ended && stopping_) return;  // the summary follows
  // A device event names its device; the time limit none; the rest the slot's own.
  const std::string& shown = !device.empty()                      ? device
                             : event == SlotEvent::ReplugTimedOut ? std::string()
                                                                  : s.device;
  TellLocked(s, step.notice, shown, MessageLocked(s, step.notice, atStart));
}

// Returns true only when the caller is to start the slot's update: a device has arrived in an
// empty slot and the limit allows one more. A PLC plugged back in at the prompt returns false and
// wakes AwaitReplug instead, so the update under way goes on.
bool StationSlots::Handle(const UsbPlugEvent& event, bool atStart) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& s = SlotLocked(event.port);
  if (event.kind == UsbPlugEvent::Kind::Unplugged) {
    if (event.devNode != s.device) return false;  // a device of the slot that was not taken
    s.device.clear();
    StepLocked(s, SlotEvent::Unplugged, event.devNode);
    changed_.notify_all();
    return false;
  }
  // Read before the Plugged step, which moves Empty to Holding; read after it, no slot would count
  // as fresh.
  const bool fresh = s.state == SlotState::Empty;
  // A device announced again keeps the one the slot holds.
  if (s.device.empty()) s.device = event.devNode;
  StepLocked(s, SlotEvent::Plugged, event.devNode);
  changed_.notify_all();
  if (!fresh) return false;
  // With a limit of 2 and two updates started, a third PLC stays Holding until it is unplugged; 0
  // sets no limit.
  if (settings_.maxUpdates > 0 && started_ >= settings_.maxUpdates) {
    TellLocked(s, SlotNotice::Ignored, event.devNode,
               "plugged in, but the station has started its " +
                   std::to_string(settings_.maxUpdates) + " updates (--max-updates)");
    return false;
  }
  s.update = ++started_;
  StepLocked(s, SlotEvent::Started, {}, atStart);
  return true;
}

std::unique_ptr<LinkProvider> StationSlots::Links(const std::string& slot,
                                                  std::unique_ptr<LinkProvider> platform) {
  return std::make_unique<SlotLinks>(*this, slot, std::move(platform));
}

std::unique_ptr<Operator> StationSlots::OperatorAround(const std::string& slot, Operator& inner,
                                                       const SharedState& state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& s = SlotLocked(slot);
    // Only the address is kept, so `state` must stay alive while Final or a view can still read
    // it. Dropping the old finalPanel makes views show the new run's live counters.
    s.updateState = &state;
    s.finalPanel.reset();
  }
  return std::make_unique<SlotOperator>(*this, slot, inner);
}

void StationSlots::AwaitReplug(const std::string& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return;  // nobody is to act on a PLC of a station that is ending
  Slot& s = SlotLocked(slot);
  // From Updating this gives Replug; from Lost it gives PlugBack, as the cable is already out and
  // only its return is awaited.
  StepLocked(s, SlotEvent::Prompted);
  // The wait lets go of the mutex, so Handle can move the slot meanwhile: Unplugged gives
  // PlugBack, which is still waited on, and Plugged then gives Updating, which ends the wait. One
  // time limit covers both steps.
  const bool back = changed_.wait_for(lock, settings_.replugTimeout, [&] {
    return stopping_ || (s.state != SlotState::Replug && s.state != SlotState::PlugBack);
  });
  // False means the time ran out with the prompt unanswered; a stop makes the wait return true, so
  // it is not taken for a time-out.
  if (!back) StepLocked(s, SlotEvent::ReplugTimedOut);
}

OperatorMessage StationSlots::Final(const std::string& slot, const OperatorMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& s = SlotLocked(slot);
  OperatorMessage final = message;
  if (message.kind == MessageKind::Failure) {
    if (s.state == SlotState::TimedOut || s.state == SlotState::TimedOutHeld) {
      // What the worker saw after the time limit (no device to talk to) is no news: the
      // station's message says what happened and what to do.
      final.text = ReplugTimeoutText(slot, settings_.replugTimeout, HoldsPlc(s.state));
      final.reason.clear();
    } else if (s.state == SlotState::Lost || s.state == SlotState::LostHeld) {
      final.reason = UnpluggedReason(slot);
    }
  }
  s.lastResult = final;
  // The panel as the final message leaves it: the worker sets its counters back afterwards.
  if (s.updateState) s.finalPanel = PanelOf(*s.updateState);
  return final;
}

OpenResult StationSlots::OpenSlot(const std::string& slot, LinkProvider& platform) {
  std::string device;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Slot& s = SlotLocked(slot);
    // Asked before the device: in TimedOutHeld one is present and could be opened, yet the update
    // has already been given up.
    if (s.state == SlotState::TimedOut || s.state == SlotState::TimedOutHeld) {
      return {nullptr, ReplugTimeoutText(slot, settings_.replugTimeout, HoldsPlc(s.state))};
    }
    if (s.device.empty()) return {nullptr, "No PLC is plugged into " + slot + "."};
    // Copied so that the open runs without the mutex; a slow open would otherwise hold up plug
    // events and the other slots.
    device = s.device;
  }
  return platform.OpenComPort(device);
}

void StationSlots::Ended(const std::string& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_;
  StepLocked(SlotLocked(slot), SlotEvent::Ended);
}

void StationSlots::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the mutex, so that a thread in AwaitReplug either sees it before sleeping or is
  // woken by the notify.
  stopping_ = true;
  changed_.notify_all();
}

bool StationSlots::AllUpdatesEnded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_.maxUpdates > 0 && ended_ >= settings_.maxUpdates;
}

SlotView StationSlots::ViewOf(const Slot& s) {
  SlotView view{s.name, s.state, s.device, s.update, s.finalPanel, s.lastResult};
  // The live counters serve until Final has kept a copy; from then on the kept panel is shown.
  if (!view.panel && s.updateState) view.panel = PanelOf(*s.updateState);
  return view;
}

std::vector<SlotView> StationSlots::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<SlotView> views;
  for (const Slot& s : slots_) views.push_back(ViewOf(s));
  return views;
}

SlotView StationSlots::View(const std::string& slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Slot& s : slots_) {
    if (s.name == slot) return ViewOf(s);
  }
  return {slot, SlotState::Empty, {}, 0, std::nullopt, std::nullopt};
}

}  // namespace norvane::frontend
