// The status panel's words and numbers as every front end shows them: the phase words and the
// number formats of the windows' panel, which the command line's status lines use too. Where the
// windows draw them is app/common/panel_layout.h.
#pragma once

#include <cstdint>
#include <string>

namespace norvane::panel {

// The phase word of flashStatus ("Idle", "Erasing", "Programming"); nullptr for a value outside
// them, for which the panel shows no word.
const char* PhaseWord(std::int32_t phase);

// "%3d": at least three characters, right-aligned (the seconds and the percentage).
std::string Number3(std::int32_t value);
// "# of Error/Total Error: 1/3"
std::string CounterText(std::int32_t errCounter, std::int32_t totalErrCounter);

}  // namespace norvane::panel
