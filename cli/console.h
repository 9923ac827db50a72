// The command line's output, shared by the worker threads (prompts) and the reporting thread
// (progress): whole lines on stdout or stderr, and one live status line on stderr that every
// other line first clears, or a live block of lines on stderr that stays below every other line.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::cli {

class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  // One line on stdout or stderr. Whatever the line holds (a port, an image or a model name, a
  // record) is printed with its control characters shown as escapes (cli/terminal_text.h): a
  // line stays one line and never acts on the terminal.
  void Out(std::string_view line);
  void Err(std::string_view line);
  // Writes `text` on stderr without a line end (a prompt waiting for Enter). It may hold the
  // program's own terminal controls; text from outside goes through TerminalText first.
  void ErrPartial(std::string_view text);
  // Replaces the live status line on stderr with `text`.
  void Live(std::string_view text);
  // Replaces the live block on stderr with `lines`, drawn in place on a terminal `columns` wide
  // (as it is now: the block drawn before may have been re-wrapped to it). Each line is the
  // program's own text (anything from outside made safe by the caller), narrower than the
  // terminal. A line printed while the block is shown goes above it, and the block is drawn
  // again below it.
  void LiveBlock(const std::vector<std::string>& lines, int columns);
  // Whether stdout goes to the terminal the block is on (it does unless told otherwise): a line
  // on stdout moves the block down only then.
  void OutOnTerminal(bool shown) { outOnTerminal_ = shown; }
  // Removes the live status line or block, if one is shown.
  void ClearLive();

  // Pushes out what stdout still holds; then why a write to stdout failed, or the empty text
  // when every line reached it.
  std::string OutFailure();
  // stdout was closed when the program started: every line meant for it is lost, which
  // OutFailure says.
  void OutClosed() { outClosed_ = true; }

 private:
  void ClearLiveLocked();
  void EraseBlockLocked();  // the block's lines go from the screen; it is kept to be redrawn
  void DrawBlockLocked();
  std::size_t BlockRowsLocked() const;  // the rows the block takes at blockColumns_

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  std::size_t liveWidth_ = 0;       // characters of the live line on screen; 0 when none
  std::vector<std::string> block_;  // the live block on screen; empty when none
  int blockColumns_ = 80;           // the terminal's width when it was drawn last
  bool outOnTerminal_ = true;       // stdout goes to the terminal the block is on
  int outError_ = 0;                // errno of the first failed write to stdout; 0 when none
  bool outClosed_ = false;
};

}  // namespace norvane::cli
