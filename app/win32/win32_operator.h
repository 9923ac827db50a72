// What the update worker needs of the Windows window: the Start button, the seconds timer and
// blocking message boxes owned by the main window.
#pragma once

#include <windows.h>

#include "engine/operator.h"
#include "frontend/run_stop.h"

namespace norvane::win32 {

class Win32Operator final : public Operator {
 public:
  // Once `stop` is requested no message is shown: the window is going.
  explicit Win32Operator(const frontend::RunStop& stop) : stop_(stop) {}

  // Filled by the Start command: the main window and the control that sent it.
  HWND mainWindow = nullptr;
  HWND startButton = nullptr;

  void EnableStart(bool enabled) override;
  void StopSecondsTimer() override;
  void ShowMessage(const OperatorMessage& message) override;

 private:
  const frontend::RunStop& stop_;
};

}  // namespace norvane::win32
