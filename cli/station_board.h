// The station's live board on a terminal: a header and a line per slot, in the order the slots
// were first seen, with the slot's port, its state, the phase, progress, elapsed time and
// retries of its newest update, and the result of its last update that has ended. The slot
// events and the results still come as lines, above the board.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress_reporter.h"
#include "cli/status_text.h"
#include "frontend/station_slots.h"

namespace norvane::cli {

// One slot's line as it is shown.
struct BoardRow {
  std::string slot;
  frontend::SlotState state = frontend::SlotState::Empty;
  std::optional<StatusSample> update;  // its newest update's panel; none before the first
  std::string lastResult;              // "SUCCESSFUL", "FAILED: ..."; empty before the first
};

// The word the board shows for a slot's state: "updating", "REPLUG", "UNPLUG", ...
std::string_view BoardWord(frontend::SlotState state);

// The board's lines, the header first, each narrower than `columns`, and at most `height` of
// them: a board that would be taller (a terminal cannot redraw what has scrolled off its top)
// ends with a line that counts the slots left out. A slot name too long for its column keeps
// its end, where the slots of one machine differ.
std::vector<std::string> BoardLines(const std::vector<BoardRow>& rows, int columns, int height);

// The board of the station's slots as they stand (`slots`, the station's snapshot: each slot's
// state, its newest update's panel and its last result), on a terminal of `size`: it leaves two
// of its lines to the slot events above it and the cursor.
std::vector<std::string> StationBoardLines(const std::vector<frontend::SlotView>& slots,
                                           const TerminalSize& size);

}  // namespace norvane::cli
