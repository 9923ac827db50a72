// The operator's side of an update in the fault tests: every message box with what the panel
// showed while it was open, and a hook for what the operator (or the world) does meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/worker/operator.h"
#include "engine/core/shared_state.h"

namespace norvane::faults {

struct Shown {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Error;
  std::int32_t totalErrCounter = 0;  // failures the run had counted when the box came up
  MessageKind kind = MessageKind::Failure;
  std::string reason;
};

class OperatorLog final : public Operator {
 public:
  explicit OperatorLog(const SharedState& state) : state_(state) {}

  void EnableStart(bool enabled) override { startEnabled = enabled; }
  void StopSecondsTimer() override { ++timerStops; }
  void ShowMessage(const OperatorMessage& m) override {
    shown.push_back({m.text, m.caption, m.icon, Get(state_.totalErrCounter), m.kind, m.reason});
    if (whileShown) whileShown(shown.back());
  }

  std::vector<Shown> shown;
  int timerStops = 0;
  bool startEnabled = true;
  std::function<void(const Shown&)> whileShown;

 private:
  const SharedState& state_;
};

}  // namespace norvane::faults
