// The slot's transition function: the paths a slot takes through an operator's day, event by
// event, with what is told at each step; and, over every state and event, the rules that hold
// whatever the path.
#include "frontend/slot_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane::testing {
namespace {

using frontend::SlotEvent;
using frontend::SlotNotice;
using frontend::SlotState;
using frontend::SlotStep;
using E = SlotEvent;
using N = SlotNotice;
using S = SlotState;

constexpr S kStates[] = {S::Empty, S::Holding,  S::Updating, S::Replug,       S::PlugBack,
                         S::Lost,  S::LostHeld, S::TimedOut, S::TimedOutHeld, S::Done};
constexpr E kEvents[] = {E::Plugged,  E::Unplugged,      E::Started,
                         E::Prompted, E::ReplugTimedOut, E::Ended};

std::string Name(SlotStep step) {
  return std::string(frontend::StateName(step.state)) + "/" +
         std::string(frontend::NoticeName(step.notice));
}

struct Path {
  const char* name;
  std::vector<E> events;        // from an empty slot
  std::vector<SlotStep> steps;  // the state and notice after each event
};

TEST(SlotState, EachPathThroughTheSlotTellsWhatHappensAtEachStep) {
  const Path paths[] = {
      {"plugged, re-plugged at the prompt, done, taken away",
       {E::Plugged, E::Started, E::Prompted, E::Unplugged, E::Plugged, E::Ended, E::Unplugged},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::PlugBack, N::Unplugged},
        {S::Updating, N::Replugged},
        {S::Done, N::Done},
        {S::Empty, N::Ready}}},
      {"a device announced again while the update runs is not started twice",
       {E::Plugged, E::Started, E::Plugged, E::Started},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Updating, N::Ignored},
        {S::Updating, N::None}}},
      {"not back in time, still plugged in: the result shows until it is taken away",
       {E::Plugged, E::Started, E::Prompted, E::ReplugTimedOut, E::Ended, E::Plugged, E::Unplugged},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::TimedOutHeld, N::ReplugTimeout},
        {S::Done, N::Done},
        {S::Done, N::Ignored},
        {S::Empty, N::Ready}}},
      {"not back in time, then taken out: still timed out, empty at the end",
       {E::Plugged, E::Started, E::Prompted, E::ReplugTimedOut, E::Unplugged, E::Ended},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::TimedOutHeld, N::ReplugTimeout},
        {S::TimedOut, N::Lost},
        {S::Empty, N::Ready}}},
      {"out at the prompt and not back in time: the slot is empty at the end",
       {E::Plugged, E::Started, E::Prompted, E::Unplugged, E::ReplugTimedOut, E::Ended},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::PlugBack, N::Unplugged},
        {S::TimedOut, N::ReplugTimeout},
        {S::Empty, N::Ready}}},
      {"back only after the time limit: held, not started, shown once ended",
       {E::Plugged, E::Started, E::Prompted, E::Unplugged, E::ReplugTimedOut, E::Plugged, E::Ended},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::PlugBack, N::Unplugged},
        {S::TimedOut, N::ReplugTimeout},
        {S::TimedOutHeld, N::Ignored},
        {S::Done, N::Done}}},
      {"pulled out mid-update and plugged back: lost, not started again",
       {E::Plugged, E::Started, E::Unplugged, E::Plugged, E::Ended, E::Unplugged},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Lost, N::Lost},
        {S::LostHeld, N::Ignored},
        {S::Done, N::Done},
        {S::Empty, N::Ready}}},
      {"pulled out before its prompt: the prompt waits for it to come back",
       {E::Plugged, E::Started, E::Unplugged, E::Prompted, E::Plugged},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Lost, N::Lost},
        {S::PlugBack, N::Replug},
        {S::Updating, N::Replugged}}},
      {"a stop ends the re-plug wait: the update ends with the PLC in",
       {E::Plugged, E::Started, E::Prompted, E::Ended},
       {{S::Holding, N::None},
        {S::Updating, N::Updating},
        {S::Replug, N::Replug},
        {S::Done, N::Done}}},
      {"a PLC the station does not start is held until taken away",
       {E::Plugged, E::Plugged, E::Prompted, E::Ended, E::Unplugged},
       {{S::Holding, N::None},
        {S::Holding, N::Ignored},
        {S::Holding, N::None},
        {S::Holding, N::None},
        {S::Empty, N::Ready}}},
      {"a time limit or an end with no update is nothing",
       {E::ReplugTimedOut, E::Ended, E::Unplugged, E::Started},
       {{S::Empty, N::None}, {S::Empty, N::None}, {S::Empty, N::None}, {S::Empty, N::None}}},
  };
  for (const Path& path : paths) {
    ASSERT_EQ(path.events.size(), path.steps.size()) << path.name;
    S state = S::Empty;
    for (std::size_t i = 0; i < path.events.size(); ++i) {
      const SlotStep step = frontend::StepSlot(state, path.events[i]);
      EXPECT_EQ(Name(step), Name(path.steps[i])) << path.name << ", step " << i + 1;
      state = step.state;
    }
  }
}

// Over every state and event: the slot holds a PLC exactly when its device is in; an update
// starts only on a PLC held and not started; an update that ends leaves the slot without one
// running, its result shown while a PLC is in; each wait for the operator tells.
TEST(SlotState, EveryTransitionKeepsTheSlotsRules) {
  for (const S state : kStates) {
    for (const E event : kEvents) {
      const SlotStep step = frontend::StepSlot(state, event);
      const std::string where = std::string(frontend::StateName(state)) + " + event " +
                                std::to_string(static_cast<int>(event)) + " -> " + Name(step);
      switch (event) {
        case E::Plugged:
          EXPECT_TRUE(frontend::HoldsPlc(step.state)) << where;
          EXPECT_EQ(frontend::UpdateRuns(step.state), frontend::UpdateRuns(state)) << where;
          break;
        case E::Unplugged:
          if (frontend::HoldsPlc(state)) {
            EXPECT_FALSE(frontend::HoldsPlc(step.state)) << where;
            EXPECT_EQ(frontend::UpdateRuns(step.state), frontend::UpdateRuns(state)) << where;
          } else {
            EXPECT_EQ(step, (SlotStep{state, N::None})) << where;  // no device to leave
          }
          break;
        case E::Started:
          EXPECT_EQ(frontend::UpdateRuns(step.state),
                    state == S::Holding || frontend::UpdateRuns(state))
              << where;
          break;
        case E::Ended:
          EXPECT_FALSE(frontend::UpdateRuns(step.state)) << where;
          if (frontend::UpdateRuns(state)) {
            EXPECT_EQ(step.state, frontend::HoldsPlc(state) ? S::Done : S::Empty) << where;
            EXPECT_EQ(step.notice, frontend::HoldsPlc(state) ? N::Done : N::Ready) << where;
          }
          break;
        case E::Prompted:
        case E::ReplugTimedOut:
          EXPECT_EQ(frontend::HoldsPlc(step.state), frontend::HoldsPlc(state)) << where;
          break;
      }
      if (step.state != state && frontend::WaitsForOperator(step.state)) {
        EXPECT_NE(step.notice, N::None) << where;
      }
    }
  }
}

}  // namespace
}  // namespace norvane::testing
