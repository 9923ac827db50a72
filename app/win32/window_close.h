// Closing the main window. Idle, a close destroys it and the program ends. During a run the
// window asks first (default No): a confirmed close records the run as interrupted and stops it
// through its link (worker_thread.h), hides the window at once, closes any box the worker still
// shows, and destroys the window once the worker has ended, or after kLeaveLimitTicks ticks of
// the repaint timer when the run has not run out by then.
#pragma once

#include <windows.h>

namespace norvane::win32 {

// The question a close during a run asks.
inline constexpr char kCloseQuestion[] =
    "An update is running. Closing now leaves the PLC without working firmware until the update "
    "is run again. Close anyway?";
// The longest time-out of a link operation under way (7 s) and some room, in 100 ms ticks.
inline constexpr int kLeaveLimitTicks = 100;

// WM_CLOSE of the main window.
void CloseRequested(HWND window);
// Whether a confirmed close is under way: the window is then hidden and paints nothing.
bool Leaving();
// Each tick of the repaint timer while leaving.
void LeavingTick(HWND window);
// kWorkerEndedMessage.
void WorkerEnded(HWND window);

}  // namespace norvane::win32
