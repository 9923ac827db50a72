#include "app/win32/worker_thread.h"

#include <process.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "app/win32/win32_operator.h"
#include "app/win32/window_globals.h"
#include "engine/clock.h"
#include "engine/update_worker.h"
#include "link/system_links.h"

namespace norvane::win32 {

namespace {

Win32Operator gOperator;
BurnParams paramStruct;
std::atomic<bool> gRunning{false};

// A chosen file's size that waits for the end of the run in progress.
std::mutex gPendingMutex;
std::optional<std::uint32_t> gPendingFileLength;

LinkProvider& SystemLinks() {
  static LinkProvider* links = MakeSystemLinkProvider().release();  // lives as long as the program
  return *links;
}

void __cdecl BurnThread(void* param) {
  StartBurn(static_cast<BurnParams*>(param));
  std::lock_guard<std::mutex> lock(gPendingMutex);
  gRunning.store(false, std::memory_order_release);
  if (gPendingFileLength) {
    State().fileLength.store(*gPendingFileLength, std::memory_order_relaxed);
    gPendingFileLength.reset();
  }
}

}  // namespace

bool StartWorker(HWND mainWindow, HWND startButton) {
  bool idle = false;
  if (!gRunning.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return false;
  gOperator.mainWindow = mainWindow;
  gOperator.startButton = startButton;
  paramStruct.window = &gOperator;
  paramStruct.state = &State();
  paramStruct.links = &SystemLinks();
  paramStruct.clock = &SystemClock();
  SetTimer(mainWindow, kSecondsTimerId, kSecondsTimerPeriod, nullptr);
  if (_beginthread(BurnThread, 0, &paramStruct) == static_cast<uintptr_t>(-1)) {
    KillTimer(mainWindow, kSecondsTimerId);
    gRunning.store(false, std::memory_order_release);
    MessageBoxA(mainWindow, "The update could not be started: Windows has no room for another "
                "thread. Close other programs and press Start Burn again.",
                "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool WorkerRunning() { return gRunning.load(std::memory_order_acquire); }

void StoreChosenFileLength(std::uint32_t length) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  if (gRunning.load(std::memory_order_acquire)) {
    gPendingFileLength = length;
  } else {
    State().fileLength.store(length, std::memory_order_relaxed);
  }
}

}  // namespace norvane::win32
