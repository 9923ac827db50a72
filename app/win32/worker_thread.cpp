#include "app/win32/worker_thread.h"

#include <process.h>

#include <memory>
#include <string>
#include <utility>

#include "app/win32/win32_operator.h"
#include "app/win32/window_globals.h"
#include "build_config.h"
#include "engine/update_worker.h"
#include "frontend/run_gate.h"
#include "frontend/run_stop.h"
#include "frontend/update_context.h"
#include "link/system_links.h"

namespace norvane::win32 {

namespace {

// A close during a run stops it through these (frontend/run_stop.h). Never destroyed, like the
// shared state: the worker may still use them while the program ends.
frontend::RunStop& Stop() {
  static frontend::RunStop* stop = new frontend::RunStop();
  return *stop;
}

Win32Operator gOperator(Stop());
// The program's one update context, set before the window opens (UseRecords); never destroyed,
// like the shared state.
frontend::UpdateContext* gContext = nullptr;

// The one run and a chosen file's size that waits for its end. Never destroyed, like the shared
// state: the worker may still leave through it while the program ends.
frontend::RunGate& Gate() {
  static frontend::RunGate* gate = new frontend::RunGate();
  return *gate;
}

void __cdecl BurnThread(void* param) {
  StartBurn(static_cast<BurnParams*>(param));
  // Taken before the run is given back: the next run's start clears the recorder.
  std::string unkept = gContext->Recorder()->HistoryError();
  Gate().End(State());
  // The window says a record that could not be kept in a box of its own, and learns that the run
  // has ended; this thread waits for neither.
  if (!unkept.empty()) {
    // The run has ended (its final box closed, the panel cleared, Start enabled).
    auto* text = new std::string("This update is not in the history: " + unkept);
    if (!PostMessageA(gOperator.mainWindow, kHistoryWarningMessage, 0,
                      reinterpret_cast<LPARAM>(text))) {
      delete text;
    }
  }
  PostMessageA(gOperator.mainWindow, kWorkerEndedMessage, 0, 0);
}

}  // namespace

bool StartWorker(HWND mainWindow, HWND startButton) {
  if (!Gate().TryBegin()) return false;
  gOperator.mainWindow = mainWindow;
  gOperator.startButton = startButton;
  SetTimer(mainWindow, kSecondsTimerId, kSecondsTimerPeriod, nullptr);
  if (_beginthread(BurnThread, 0, gContext->Params()) == static_cast<uintptr_t>(-1)) {
    KillTimer(mainWindow, kSecondsTimerId);
    Gate().Cancel();
    MessageBoxA(mainWindow,
                "The update could not be started: Windows has no room for another "
                "thread. Close other programs and press Start Burn again.",
                "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool WorkerRunning() { return Gate().Running(); }

void UseRecords(std::string historyPath, trace::TraceSink* trace) {
  // The system's links with the command line's port standing in for the USB device search while
  // it is the selected port-list entry; with "USB" selected, the search runs as usual.
  gContext = new frontend::UpdateContext(
      {.state = State(),
       .window = gOperator,
       // Their reads and writes watch the stop, so that a close ends one under way at once.
       .links = *MakeSystemLinkProvider(Stop().WakeForLinks()).release(),
       .stop = Stop(),
       .namedPort = commandLinePort,
       .namedPortWhileSelected = true,
       .trace = trace,
       .history = frontend::HistoryFacts{"norvane-fwupdate", records::kWindowsWindow,
                                         build::kImageBuildName, std::move(historyPath)}});
  if (trace != nullptr) {
    gContext->Recorder()->OnFinal([trace](const OperatorMessage& m) {
      trace->Note("final message: " + m.text);
    });
  }
}

void ShowHistoryWarning(HWND mainWindow, LPARAM text) {
  const std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(text));
  MessageBoxA(mainWindow, owned->c_str(), "History", MB_OK | MB_ICONWARNING);
}

void StoreChosenFileLength(std::uint32_t length) { Gate().FileChosen(State(), length); }

void StopRun(const std::string& cause, const std::string& message) {
  gContext->Recorder()->Interrupt(cause, message);
  State().stopping.store(true);  // before the links go silent: their failures count nothing
  Stop().Request();
}

}  // namespace norvane::win32
