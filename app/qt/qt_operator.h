// The worker's operator seam for the Qt window: each request is relayed to the GUI thread and
// the worker waits until it is done; a message returns once the operator pressed OK.
#pragma once

#include "app/qt/gui_relay.h"
#include "engine/operator.h"

namespace norvane {

class MainWindow;

class QtOperator final : public Operator {
 public:
  QtOperator(MainWindow& window, GuiRelay& relay) : window_(window), relay_(relay) {}

  void EnableStart(bool enabled) override;
  void StopSecondsTimer() override;
  void ShowMessage(const OperatorMessage& message) override;

 private:
  MainWindow& window_;
  GuiRelay& relay_;
};

}  // namespace norvane
