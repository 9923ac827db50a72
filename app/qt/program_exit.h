// How the program leaves once its event loop has ended.
//
// A close during a run is confirmed first and stops the run through its link (MainWindow::
// Leave); the event loop ends once the worker has returned, or after a bound when the run has
// not run out by then. A worker still running at that point may be blocked in a link operation
// and still uses the window and the shared state, so it is neither joined nor allowed to see
// those objects destroyed: the thread is detached and the process ends with std::_Exit, after
// flushing the standard streams, without running any destructor. The kernel closes the link's
// descriptor. Without a run in progress the program returns normally.
#pragma once

#include "app/qt/main_window.h"

namespace norvane {

// Call after the event loop has returned `exitCode`. Does not return when a run is in progress.
int LeaveProgram(MainWindow& window, int exitCode);

}  // namespace norvane
