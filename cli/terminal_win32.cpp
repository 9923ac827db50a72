#include "cli/terminal.h"

#include <windows.h>
#include <io.h>

namespace norvane::cli {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return columns;
  }
  return 80;
}

int TerminalRows() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (rows > 0) return rows;
  }
  return 24;
}

bool TerminalRedrawsBlocks() { return IsTerminal(stderr); }

// Windows keeps the standard handles in the process's parameters: a COM port opened later is
// not written through them, as a POSIX descriptor reused by number would be.
StandardStreams EnsureStandardStreams() { return {}; }

// A COM port is never the console the program runs in.
bool IsOwnTerminal(const std::string&) { return false; }

}  // namespace norvane::cli
