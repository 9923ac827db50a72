#include "app/win32/win32_operator.h"

#include "app/win32/window_globals.h"

namespace norvane::win32 {

void Win32Operator::EnableStart(bool enabled) { EnableWindow(startButton, enabled ? TRUE : FALSE); }

void Win32Operator::StopSecondsTimer() {
  // A timer belongs to the thread of its window: the GUI thread kills it, and SendMessage
  // returns only once it has, so no tick of timer 5 follows.
  SendMessageA(mainWindow, kStopSecondsTimerMessage, 0, 0);
}

void Win32Operator::ShowMessage(const OperatorMessage& message) {
  // A box that opens all the same just as the stop comes is closed by the leaving window.
  if (stop_.Requested()) return;
  const UINT style = MB_OK |
                     (message.icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
  MessageBoxA(mainWindow, message.text.c_str(), message.caption.c_str(), style);
}

}  // namespace norvane::win32
