#include "cli/terminal.h"

#include <windows.h>
#include <io.h>

namespace norvane::cli {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

TerminalSize TerminalSizeNow() {
  TerminalSize size;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return size;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns > 0) size.columns = columns;
  if (rows > 0) size.rows = rows;
  return size;
}

bool TerminalRedrawsBlocks() { return IsTerminal(stderr); }

// Windows keeps the standard handles in the process's parameters: a COM port opened later is
// not written through them, as a POSIX descriptor reused by number would be.
StandardStreams EnsureStandardStreams() { return {}; }

// A COM port is never the console the program runs in.
bool IsOwnTerminal(const std::string&) { return false; }

}  // namespace norvane::cli
