#include "app/win32/window_close.h"

#include "app/win32/window_globals.h"
#include "app/win32/worker_thread.h"
#include "frontend/interrupted_message.h"

namespace norvane::win32 {

namespace {

bool asking = false;
bool leaving = false;
int ticksLeft = 0;

BOOL CALLBACK PressOkOnOwnedBox(HWND candidate, LPARAM owner) {
  char kind[16] = {};
  GetClassNameA(candidate, kind, sizeof kind);
  // The worker's, not this thread's (a history warning about the stopped run stays).
  if (GetWindow(candidate, GW_OWNER) == reinterpret_cast<HWND>(owner) &&
      lstrcmpA(kind, "#32770") == 0 &&
      GetWindowThreadProcessId(candidate, nullptr) != GetCurrentThreadId()) {
    PostMessageA(candidate, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

// The worker's boxes (a prompt it waits in) are owned by the main window and run on the worker's
// thread: OK lets the worker go on, to the end that the stop makes quick.
void CloseWorkerBoxes(HWND window) {
  EnumWindows(PressOkOnOwnedBox, reinterpret_cast<LPARAM>(window));
}

void BeginLeaving(HWND window) {
  leaving = true;
  ticksLeft = static_cast<int>(window::kLeaveLimitMs / kRepaintTimerPeriod);
  StopRun(frontend::kClosedCause,
          frontend::InterruptedMessage("closing the window", Get(State().flashStatus),
                                       Get(State().progress), State().lastCheck.load()));
  ShowWindow(window, SW_HIDE);
  CloseWorkerBoxes(window);
}

}  // namespace

void CloseRequested(HWND window) {
  if (leaving || asking) return;
  if (!WorkerRunning()) {
    DestroyWindow(window);
    return;
  }
  asking = true;
  const int answer = MessageBoxA(window, window::kCloseQuestion, kWindowTitle,
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  asking = false;
  if (answer != IDYES) return;
  // The run may have ended while the question was open.
  if (!WorkerRunning()) {
    DestroyWindow(window);
    return;
  }
  BeginLeaving(window);
}

bool Leaving() { return leaving; }

void LeavingTick(HWND window) {
  CloseWorkerBoxes(window);  // one that opened just as the stop came
  if (--ticksLeft <= 0) DestroyWindow(window);
}

void WorkerEnded(HWND window) {
  if (leaving) DestroyWindow(window);
}

}  // namespace norvane::win32
