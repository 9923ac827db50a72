// The status panel: six painters that draw the panel's fields straight onto the main window
// from the shared state, each clearing its own field before it draws. They read the shared
// values and never write them; text is drawn transparently in the surface's font and colour.
#pragma once

#include <QPainter>

#include "core/shared_state.h"

namespace norvane {

// "Elapsed Time:              sec" with the seconds over its blanks.
void DisplayElapsedTime(QPainter& surface, const SharedState& state);
// The white field with the red bar for `progress`, and "Progress:" with the percentage.
void DisplayProgressBar(QPainter& surface, const SharedState& state);
// "Status: " and the phase word of flashStatus.
void DisplayStatus(QPainter& surface, const SharedState& state);
// "# of Error/Total Error: " with errCounter and totalErrCounter.
void DisplayErrCounter(QPainter& surface, const SharedState& state);
// The fixed date line.
void DisplayDate(QPainter& surface);
// The logo from the program's artwork, scaled to 87 x 28 (once, on the first call).
void DisplayLogo(QPainter& surface);

}  // namespace norvane
