// The soak's operator: presses OK at once and keeps the final message, the reconnect prompts
// aside.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/worker/operator.h"

namespace norvane::soak {

class QuickOperator final : public Operator {
 public:
  void EnableStart(bool) override {}
  void StopSecondsTimer() override {}
  void ShowMessage(const std::string& text, const std::string&, MessageIcon icon) override {
    static const char* const kPrompts[] = {
        "Please REPLUG the USB Cable, and then press OK to continue",
        "Please POWER OFF=>ON the PLC, and then press OK to continue",
    };
    if (std::find(std::begin(kPrompts), std::end(kPrompts), text) != std::end(kPrompts)) return;
    ++finals;
    last = text;
    lastIcon = icon;
  }

  int finals = 0;  // messages other than the prompts: exactly one per run
  std::string last;
  MessageIcon lastIcon = MessageIcon::Error;
};

}  // namespace norvane::soak
