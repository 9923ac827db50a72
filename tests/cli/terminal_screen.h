// What a terminal shows once it has been sent some text, for the few controls the command line
// writes: carriage return, line feed, erase to the end of the line (ESC [ K), cursor up
// (ESC [ n A) and erase below (ESC [ J). Lines do not wrap and the screen does not scroll away:
// every line written stays, as in a terminal's scroll-back.
#pragma once

#include <string>
#include <vector>

namespace norvane::testing {

std::vector<std::string> ScreenOf(const std::string& text);

}  // namespace norvane::testing
