// The update worker: one firmware update from the Start command to the last message, driven
// through the operator seam so that every front end (Qt window, Win32 window, command line,
// tests) runs the same code.
#pragma once

#include <optional>
#include <string>

#include "engine/burn_params.h"

namespace norvane {

// The worker's body: one update run on the calling thread. Every end shows exactly one final
// message, stops the seconds timer exactly once and releases the image exactly once; the
// window is ready for the next run afterwards. Returns 0, which nobody reads.
int StartBurn(BurnParams* param);

// The end a run meets before it opens the link because of its image: none could be loaded, or
// it is too large for the selected model. Nothing when the image may be sent. Loads the image
// and releases it again.
std::optional<std::string> ImageRefusal(SharedState& state);

// The message of a link that cannot be opened: "CANNOT open USB Port!!!" over USB, "CANNOT open
// COM3 Port!!!" over a COM port.
std::string CannotOpenText(const SharedState& state);

// The end-of-run clean-up after the link was opened: panel values to 0 (phase Idle), Start
// enabled, link closed, image released. It never touches the seconds timer.
void FinishBurn(BurnParams* param);

}  // namespace norvane
