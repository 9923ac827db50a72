// The terminal's echo of typed keys, off while the station's board is shown: nothing reads the
// keys, and each one echoed (Enter above all, which the prompts of a run teach) would move the
// cursor below the board, so that the next redraw left a copy of its top line behind.
#pragma once

#include <mutex>

#include <termios.h>

namespace norvane::cli {

class TerminalEchoOff {
 public:
  // Turns the echo off on the terminal behind stderr, when the program is in its foreground.
  TerminalEchoOff();
  ~TerminalEchoOff();  // Restore()
  TerminalEchoOff(const TerminalEchoOff&) = delete;
  TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

  // Puts the terminal's settings back as they were; only the first call does it (any thread).
  void Restore();

 private:
  std::mutex mutex_;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace norvane::cli
