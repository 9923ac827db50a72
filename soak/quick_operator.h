// The soak's operator: presses OK at once and keeps the final message, the reconnect prompts
// aside.
#pragma once

#include <string>

#include "engine/operator.h"

namespace norvane::soak {

class QuickOperator final : public Operator {
 public:
  void EnableStart(bool) override {}
  void StopSecondsTimer() override {}
  void ShowMessage(const OperatorMessage& message) override {
    if (!IsFinal(message.kind)) return;
    ++finals;
    last = message.text;
    lastIcon = message.icon;
  }

  int finals = 0;  // messages other than the prompts: exactly one per run
  std::string last;
  MessageIcon lastIcon = MessageIcon::Error;
};

}  // namespace norvane::soak
