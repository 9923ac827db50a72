// What the command line needs to know about the terminal: whether a stream is one, and its
// width. Each platform provides terminal_<platform>.cpp.
#pragma once

#include <cstdio>

namespace norvane::cli {

// True when `stream` (stdout or stderr) is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// Columns of the terminal behind stderr; 80 when it cannot be told.
int TerminalColumns();

}  // namespace norvane::cli
