// The terminal's echo of typed keys, off while the station's board is shown: nothing reads the
// keys, and each one echoed (Enter above all, which the prompts of a run teach) would move the
// cursor below the board, so that the next redraw left a copy of its top line behind.
#pragma once

#include <termios.h>

#include <mutex>

namespace norvane::cli {

class TerminalEchoOff {
 public:
  TerminalEchoOff() = default;
  ~TerminalEchoOff();  // Restore()
  TerminalEchoOff(const TerminalEchoOff&) = delete;
  TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

  // Turns the echo off on the terminal behind stderr, when the program is in its foreground;
  // nothing once Restore() has been called.
  void TurnOff();
  // Puts the terminal's settings back as they were, the keys typed meanwhile dropped; once
  // (any thread). A program in the background leaves the terminal alone: its shell has set
  // the terminal up for itself, and gives the program its settings back with the foreground.
  void Restore();

 private:
  std::mutex mutex_;
  bool changed_ = false;
  bool restored_ = false;
  termios saved_{};
};

}  // namespace norvane::cli
