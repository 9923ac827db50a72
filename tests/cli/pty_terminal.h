// A pseudo-terminal for the program under test to run on, as an operator's terminal: the test
// holds the master, reads everything written to the terminal and can type on it (Ctrl-C sends
// SIGINT to the program that has it as its controlling terminal).
#pragma once

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace norvane::testing {

class PtyTerminal {
 public:
  PtyTerminal();  // check Ok() afterwards
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }
  // The terminal's line settings as they stand (the master shares the slave's).
  termios Settings() const;
  // Types `text` on the terminal.
  void Type(const std::string& text) const;
  // Everything written to the terminal so far.
  std::string Text() const;
  // Waits until the text written to the terminal holds `part`, at most `limit`.
  bool WaitFor(const std::string& part, std::chrono::milliseconds limit) const;
  // Waits until the text written to the terminal ends with `suffix`, at most `limit`.
  bool WaitForEnd(const std::string& suffix, std::chrono::milliseconds limit) const;

 private:
  void Drain();

  int master_ = -1;
  int slave_ = -1;  // held open, so that the master reads on while no program has the terminal
  int wake_ = -1;   // eventfd: the reading thread ends
  std::string slavePath_;
  mutable std::mutex mutex_;
  mutable std::condition_variable grew_;
  std::string text_;
  std::thread reader_;
};

}  // namespace norvane::testing
