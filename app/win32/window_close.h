// Closing the main window. Idle, a close destroys it and the program ends. During a run the
// window asks first (default No): a confirmed close records the run as interrupted and stops it
// through its link (worker_thread.h), hides the window at once, closes any box the worker still
// shows, and destroys the window once the worker has ended, or once the leave limit
// (app/common/window_rules.h) has passed, counted in ticks of the repaint timer, when the run has
// not run out by then.
#pragma once

#include <windows.h>

namespace norvane::win32 {

// WM_CLOSE of the main window.
void CloseRequested(HWND window);
// Whether a confirmed close is under way: the window is then hidden and paints nothing.
bool Leaving();
// Each tick of the repaint timer while leaving.
void LeavingTick(HWND window);
// kWorkerEndedMessage.
void WorkerEnded(HWND window);

}  // namespace norvane::win32
