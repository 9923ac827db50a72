// Windows: the console's control events stand for the signals. Ctrl-C (SIGINT) and Ctrl-Break
// (SIGBREAK) stop the update as SIGINT does on Linux; closing the console window, logging off
// and shutting down (SIGTERM here) stop it too, and the handler holds the program for the few
// seconds the system allows, so that the run can close its link and append its record. The
// operator's line is read by a thread of its own, so that a stop does not wait for Enter.
#include "cli/interrupt.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

namespace norvane::cli {

namespace {

// The system ends the program about 5 s after a close event (the hung-application time-out);
// logoff and shutdown allow at least that. A COM port's read or write under way ends at the stop
// at once (its wait watches the stop's event); the USB device's ends at its own time-out (3 s).
constexpr auto kCloseWait = std::chrono::milliseconds(4500);
// How often a prompt that waits for Enter looks whether a stop was requested.
constexpr auto kPromptStopLook = std::chrono::milliseconds(100);

// One watcher at a time: the handler is a plain function.
std::mutex gMutex;
std::condition_variable gRunEnded;
std::function<void(int)>* gOnFirst = nullptr;  // while a watcher is active
bool gStopped = false;
bool gCalling = false;  // a handler is in *gOnFirst, which the watcher must outlive

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return SIGTERM;
    default: return 0;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int sig = SignalOf(event);
  if (sig == 0) return FALSE;
  std::unique_lock<std::mutex> lock(gMutex);
  if (gOnFirst == nullptr) return FALSE;  // no update running: the usual effect
  const bool closing = sig == SIGTERM;
  if (!gStopped) {
    gStopped = true;
    gCalling = true;
    std::function<void(int)>& onFirst = *gOnFirst;
    lock.unlock();
    onFirst(sig);
    lock.lock();
    gCalling = false;
    gRunEnded.notify_all();
  }
  // A second Ctrl-C or Ctrl-Break comes while the run is already stopping, which takes a
  // fraction of a second: ending the program then would cut off the record, the trace and the
  // release of the port, so it is taken and changes nothing.
  if (closing) {
    // Returning lets the system end the program: give the run its seconds first.
    gRunEnded.wait_for(lock, kCloseWait, [] { return gOnFirst == nullptr; });
  }
  return TRUE;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onFirst) : onFirst_(std::move(onFirst)) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gOnFirst != nullptr) return;  // another watcher has the console's events
  // A program started with Ctrl-C ignored (a parent's choice) still ignores it: the system
  // gives no handler Ctrl-C then.
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return;
  gOnFirst = &onFirst_;
  gStopped = false;
  active_ = true;
}

SignalWatcher::~SignalWatcher() {
  if (!active_) return;
  {
    std::unique_lock<std::mutex> lock(gMutex);
    gRunEnded.wait(lock, [] { return !gCalling; });  // bounded: the call only asks for the stop
    gOnFirst = nullptr;
  }
  gRunEnded.notify_all();  // a close event's handler may return now: the run has ended
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void SignalWatcher::Run() {}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C";
    case SIGBREAK: return "Ctrl-Break";
    case SIGTERM: return "the console closing";
    default: return "signal " + std::to_string(signal);
  }
}

LineRead ReadOperatorLine(frontend::RunStop& stop) {
  if (stop.Requested()) return LineRead::Stopped;
  struct PendingLine {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    LineRead result = LineRead::Ended;
  };
  auto pending = std::make_shared<PendingLine>();
  // Straight from the handle, not through the C runtime's stdin: after a stop the thread may
  // stay in its read until the program ends, and it must hold no lock that the exit takes.
  std::thread([pending] {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    LineRead result = LineRead::Ended;
    char c = 0;
    DWORD got = 0;
    while (in != nullptr && in != INVALID_HANDLE_VALUE && ::ReadFile(in, &c, 1, &got, nullptr) &&
           got == 1) {
      if (c == '\n') {
        result = LineRead::Line;
        break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->result = result;
      pending->ended = true;
    }
    pending->done.notify_all();
  }).detach();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(pending->mutex);
      if (pending->done.wait_for(lock, kPromptStopLook, [&] { return pending->ended; })) {
        // Ctrl-C ends a console read too: then the stop, not the end of the input, is why.
        if (pending->result == LineRead::Ended && stop.WaitFor(kPromptStopLook)) {
          return LineRead::Stopped;
        }
        return pending->result;
      }
    }
    if (stop.Requested()) return LineRead::Stopped;
  }
}

}  // namespace norvane::cli
