// How the program leaves once its window is closed.
//
// Closing the window ends the program at once, also in the middle of an update: the update is
// abandoned without clean-up. The worker may then be blocked on the line or waiting for a
// message box that no longer exists, and it still uses the window and the shared state, so it
// is neither joined nor allowed to see those objects destroyed: the thread is detached and the
// process ends with std::_Exit, after flushing the standard streams, without running any
// destructor. The kernel closes the link's descriptor. Without a run in progress the program
// returns normally.
#pragma once

#include "app/qt/main_window.h"

namespace norvane {

// Call after the event loop has returned `exitCode`. Does not return when a run is in progress.
int LeaveProgram(MainWindow& window, int exitCode);

}  // namespace norvane
