// The update worker on a thread of its own (_beginthread), one at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "link/trace/trace_sink.h"

namespace norvane::win32 {

// Gives the run the main window and the control that sent the Start command, and
// starts StartBurn on a new thread, unless a run is in progress: then nothing happens and it
// returns false. The Start command has no other guard, and Escape or a second click can reach it
// before the worker has disabled the button.
bool StartWorker(HWND mainWindow, HWND startButton);

// Whether a run is in progress: from StartWorker until StartBurn has returned.
bool WorkerRunning();

// The history file for the runs' records, and the trace (null: none), both for the whole
// program; set before the window opens. Each run's record is appended before its final box is
// shown; a record that cannot be kept is said in a warning box once the run has ended: the
// worker posts kHistoryWarningMessage to the main window, whose procedure hands its lParam to
// ShowHistoryWarning.
void UseRecords(std::string historyPath, trace::TraceSink* trace);
void ShowHistoryWarning(HWND mainWindow, LPARAM text);

// Stops the run in progress, for a confirmed close of the window: marks its record as
// interrupted by `cause` with the sentence `message` and the panel as it stands (kept at the
// worker's next step), then makes every later link operation, link open, wait and message of the
// run end at once (frontend/run_stop.h), so that the worker runs out and closes its link. The
// worker posts kWorkerEndedMessage to the main window when its run has ended, after every run
// (after the history warning of a record that could not be kept, the interrupted one's too).
void StopRun(const std::string& cause, const std::string& message);

// Stores the size of a file chosen in the open-file dialog in fileLength. During a run
// fileLength belongs to the run; the size is then stored once the run has ended.
void StoreChosenFileLength(std::uint32_t length);

}  // namespace norvane::win32
