// The tests' one recording Operator: every call the worker makes of its window, in order, and
// each message box with the state around it while it was open. `onBox` runs while a box is
// open (the operator, or the world, acting then).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "engine/operator.h"

namespace norvane::testing {

struct Box {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Error;
  bool timerRunning = false;     // the seconds timer had not been stopped when the box came up
  bool linkOpen = false;         // hSerial held a link while the box was open
  bool imageLoaded = false;      // the image was still held while the box was open
  std::int32_t flashStatus = 0;  // the panel values while the box was open
  std::int32_t totalErrCounter = 0;
  MessageKind kind = MessageKind::Failure;  // what the worker said the box was
  std::string reason;                       // the open failure's reason the box carried
};

// Records every call as an event ("start:off", "timer:stop", "box:<text>", "start:on"), into
// the caller's list (to interleave them with other events, such as the clock's waits) or its
// own.
class RecordingOperator final : public Operator {
 public:
  explicit RecordingOperator(SharedState& state) : state_(state), events_(ownEvents_) {}
  RecordingOperator(SharedState& state, std::vector<std::string>& events)
      : state_(state), events_(events) {}

  void EnableStart(bool enabled) override {
    events_.push_back(enabled ? "start:on" : "start:off");
    startEnabled = enabled;
    if (!enabled) {
      valuesAtStart = {Get(state_.flashStatus), Get(state_.progress), Get(state_.errCounter),
                       Get(state_.totalErrCounter)};
    }
  }

  void StopSecondsTimer() override {
    events_.push_back("timer:stop");
    ++timerStops;
  }

  void ShowMessage(const OperatorMessage& m) override {
    events_.push_back("box:" + m.text);
    boxes.push_back({m.text, m.caption, m.icon, timerStops == 0, state_.hSerial != nullptr,
                     state_.hGLOBAL != nullptr, Get(state_.flashStatus),
                     Get(state_.totalErrCounter), m.kind, m.reason});
    if (onBox) onBox(boxes.back());
  }

  const std::vector<std::string>& events() const { return events_; }

  std::vector<Box> boxes;
  int timerStops = 0;
  std::optional<bool> startEnabled;  // last state set; unset: never touched
  // Panel values when the worker disabled Start: all must be 0 at the start of a run.
  std::vector<std::int32_t> valuesAtStart;
  std::function<void(const Box&)> onBox;

 private:
  SharedState& state_;
  std::vector<std::string> ownEvents_;
  std::vector<std::string>& events_;
};

}  // namespace norvane::testing
