// What the command line needs to know about the terminal and the process's standard streams:
// whether a stream is a terminal, its width, the descriptors 0-2, and whether a device is the
// program's own terminal. Each platform provides terminal_<platform>.cpp.
#pragma once

#include <cstdio>
#include <string>

namespace norvane::cli {

// True when `stream` (stdout or stderr) is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// The size of the terminal behind stderr as it is now (a window may be resized while the
// program runs); 80 columns and 24 lines for what cannot be told.
struct TerminalSize {
  int columns = 80;
  int rows = 24;
};
TerminalSize TerminalSizeNow();

// Columns of the terminal behind stderr; 80 when it cannot be told.
inline int TerminalColumns() { return TerminalSizeNow().columns; }

// True when stderr is a terminal that takes the cursor controls a live block of several lines
// is redrawn with: its TERM is set and is not "dumb".
bool TerminalRedrawsBlocks();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later (the serial port above all) can take the place of a standard stream and
// receive its text.
struct StandardStreams {
  bool filled = true;         // false when a closed one could not be filled
  bool stdoutClosed = false;  // stdout was closed: nothing written to it reaches anyone
};
StandardStreams EnsureStandardStreams();

// True when `port` (a device path, or a port-list name that stands for /dev/NAME) is the
// terminal the program runs on: its controlling terminal, /dev/tty itself, or the terminal
// behind one of the standard streams.
bool IsOwnTerminal(const std::string& port);

}  // namespace norvane::cli
