// A station's slot (a USB port of the computer) as a state machine: what it holds and what its
// update does, the events that move it, and what the station tells of each move. One function
// gives every transition; a pair the table leaves out keeps the state and tells nothing.
#pragma once

#include <string_view>

namespace norvane::frontend {

enum class SlotState {
  Empty,         // no PLC: ready for the next one
  Holding,       // a PLC the station did not start (it has started its last update)
  Updating,      // its update runs with its PLC plugged in
  Replug,        // the update waits for its PLC to be unplugged and plugged back in
  PlugBack,      // ... and the PLC is out
  Lost,          // the PLC was unplugged while the update ran (not at the prompt)
  LostHeld,      // ... and a PLC is plugged in again: it is not started meanwhile
  TimedOut,      // the PLC did not come back within the time limit: the update ends
  TimedOutHeld,  // ... with a PLC plugged in
  Done,          // the update has ended; its result shows until the PLC is unplugged
};

enum class SlotEvent {
  Plugged,         // a PLC's device arrived in the slot
  Unplugged,       // the slot's device left
  Started,         // the station starts the slot's update
  Prompted,        // the update shows its re-plug prompt
  ReplugTimedOut,  // the PLC was not back within the time limit of the prompt
  Ended,           // the update has ended, its link closed
};

// What the station tells of a transition (its JSON "state"); None: nothing.
enum class SlotNotice {
  None,
  Updating,       // "updating": an update starts
  Replug,         // "replug": unplug the PLC and plug it back in
  Unplugged,      // "unplugged": out at the prompt; plug it back in
  Replugged,      // "replugged": back; the update goes on
  ReplugTimeout,  // "replug-timeout": not back in time
  Lost,           // "lost": unplugged while the update runs
  Ignored,        // "ignored": a device that is not started
  Done,           // "done": the result shows until the PLC is unplugged
  Ready,          // "ready": the slot is empty again
};

struct SlotStep {
  SlotState state;
  SlotNotice notice;
  bool operator==(const SlotStep&) const = default;
};

// The one transition function of a slot.
SlotStep StepSlot(SlotState state, SlotEvent event);

// Whether a PLC is plugged into a slot in `state`.
bool HoldsPlc(SlotState state);
// Whether the slot's update runs in `state` (from its start until it has ended).
bool UpdateRuns(SlotState state);
// Whether the slot waits for the operator's hands: to re-plug, or to take the PLC away.
bool WaitsForOperator(SlotState state);

std::string_view NoticeName(SlotNotice notice);  // "updating", "replug-timeout", ...
std::string_view StateName(SlotState state);     // "Empty", "PlugBack", ... (for tests, logs)

}  // namespace norvane::frontend
