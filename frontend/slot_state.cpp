#include "frontend/slot_state.h"

#include <array>

namespace norvane::frontend {

namespace {

using S = SlotState;
using E = SlotEvent;
using N = SlotNotice;

struct Transition {
  S from;
  E event;
  SlotStep to;
};

// Every move a slot makes. A PLC plugged into an empty slot is held until the station starts
// it (or tells why it does not); a device that arrives in a slot with a PLC in it, or whose
// update runs, is never started on top of it. An update that ends leaves its result shown
// while a PLC is in the slot, and an empty slot otherwise.
constexpr Transition kTransitions[] = {
    {S::Empty, E::Plugged, {S::Holding, N::None}},

    {S::Holding, E::Plugged, {S::Holding, N::Ignored}},
    {S::Holding, E::Unplugged, {S::Empty, N::Ready}},
    {S::Holding, E::Started, {S::Updating, N::Updating}},

    {S::Updating, E::Plugged, {S::Updating, N::Ignored}},
    {S::Updating, E::Unplugged, {S::Lost, N::Lost}},
    {S::Updating, E::Prompted, {S::Replug, N::Replug}},
    {S::Updating, E::Ended, {S::Done, N::Done}},

    {S::Replug, E::Plugged, {S::Replug, N::Ignored}},
    {S::Replug, E::Unplugged, {S::PlugBack, N::Unplugged}},
    {S::Replug, E::ReplugTimedOut, {S::TimedOutHeld, N::ReplugTimeout}},
    {S::Replug, E::Ended, {S::Done, N::Done}},  // a stop ended the wait

    {S::PlugBack, E::Plugged, {S::Updating, N::Replugged}},
    {S::PlugBack, E::ReplugTimedOut, {S::TimedOut, N::ReplugTimeout}},
    {S::PlugBack, E::Ended, {S::Empty, N::Ready}},

    {S::Lost, E::Plugged, {S::LostHeld, N::Ignored}},
    {S::Lost, E::Prompted, {S::PlugBack, N::Replug}},  // out already: goes on once it is back
    {S::Lost, E::Ended, {S::Empty, N::Ready}},

    {S::LostHeld, E::Plugged, {S::LostHeld, N::Ignored}},
    {S::LostHeld, E::Unplugged, {S::Lost, N::Lost}},
    {S::LostHeld, E::Prompted, {S::Replug, N::Replug}},
    {S::LostHeld, E::Ended, {S::Done, N::Done}},

    {S::TimedOut, E::Plugged, {S::TimedOutHeld, N::Ignored}},
    {S::TimedOut, E::Ended, {S::Empty, N::Ready}},

    {S::TimedOutHeld, E::Plugged, {S::TimedOutHeld, N::Ignored}},
    {S::TimedOutHeld, E::Unplugged, {S::TimedOut, N::Lost}},
    {S::TimedOutHeld, E::Ended, {S::Done, N::Done}},

    {S::Done, E::Plugged, {S::Done, N::Ignored}},
    {S::Done, E::Unplugged, {S::Empty, N::Ready}},
};

}  // namespace

SlotStep StepSlot(SlotState state, SlotEvent event) {
  for (const Transition& t : kTransitions) {
    if (t.from == state && t.event == event) return t.to;
  }
  return {state, N::None};
}

bool HoldsPlc(SlotState state) {
  switch (state) {
    case S::Holding:
    case S::Updating:
    case S::Replug:
    case S::LostHeld:
    case S::TimedOutHeld:
    case S::Done: return true;
    case S::Empty:
    case S::PlugBack:
    case S::Lost:
    case S::TimedOut: return false;
  }
  return false;
}

bool UpdateRuns(SlotState state) {
  return state != S::Empty && state != S::Holding && state != S::Done;
}

bool WaitsForOperator(SlotState state) {
  return state == S::Replug || state == S::PlugBack || state == S::Done || state == S::TimedOut ||
         state == S::TimedOutHeld;
}

std::string_view NoticeName(SlotNotice notice) {
  switch (notice) {
    case N::None: return "";
    case N::Updating: return "updating";
    case N::Replug: return "replug";
    case N::Unplugged: return "unplugged";
    case N::Replugged: return "replugged";
    case N::ReplugTimeout: return "replug-timeout";
    case N::Lost: return "lost";
    case N::Ignored: return "ignored";
    case N::Done: return "done";
    case N::Ready: return "ready";
  }
  return "";
}

std::string_view StateName(SlotState state) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "Empty", "Holding",  "Updating", "Replug",       "PlugBack",
      "Lost",  "LostHeld", "TimedOut", "TimedOutHeld", "Done"};
  return kNames[static_cast<std::size_t>(state)];
}

}  // namespace norvane::frontend
