#include "cli/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/terminal_text.h"

namespace norvane::cli {

namespace {

// Returns 0, or the errno of a write that did not take every byte.
int Write(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return 0;
  return errno != 0 ? errno : EIO;
}

int Flush(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

// The block's lines, each drawn over what its row held.
std::string BlockText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\r\x1b[K" + line + "\n";
  return text;
}

}  // namespace

void Console::Out(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  if (outOnTerminal_) EraseBlockLocked();
  int err = Write(out_, text::TerminalText(line));
  if (err == 0) err = Write(out_, "\n");
  if (err == 0) err = Flush(out_);
  if (outError_ == 0) outError_ = err;
  if (outOnTerminal_) DrawBlockLocked();
}

std::string Console::OutFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (outClosed_) return "it was closed";
  if (outError_ == 0) outError_ = Flush(out_);
  return outError_ == 0 ? std::string() : std::strerror(outError_);
}

void Console::Err(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  EraseBlockLocked();
  Write(err_, text::TerminalText(line));
  Write(err_, "\n");
  DrawBlockLocked();
  std::fflush(err_);
}

void Console::ErrPartial(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  // The cursor stays at the end of the text (a prompt): no block can be drawn below it.
  EraseBlockLocked();
  block_.clear();
  Write(err_, text);
  std::fflush(err_);
}

void Console::Live(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Write(err_, "\r");
  Write(err_, text);
  // Blank out what is left of a longer earlier line.
  if (text.size() < liveWidth_) Write(err_, std::string(liveWidth_ - text.size(), ' '));
  liveWidth_ = text.size();
  std::fflush(err_);
}

void Console::LiveBlock(const std::vector<std::string>& lines, int columns) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines == block_ && columns == blockColumns_) return;  // as it is on screen
  ClearLiveLocked();
  // Over the block on screen, line by line, from its first row as the terminal now wraps it;
  // what the old block had beyond the new one goes.
  blockColumns_ = columns;
  std::string text;
  const std::size_t rows = BlockRowsLocked();
  if (rows > 0) text = "\x1b[" + std::to_string(rows) + "A";
  text += BlockText(lines);
  if (rows > lines.size()) text += "\x1b[J";
  Write(err_, text);
  std::fflush(err_);
  block_ = lines;
}

void Console::ClearLive() {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  EraseBlockLocked();
  block_.clear();
}

void Console::EraseBlockLocked() {
  if (block_.empty()) return;
  Write(err_, "\x1b[" + std::to_string(BlockRowsLocked()) + "A\r\x1b[J");
  std::fflush(err_);
}

std::size_t Console::BlockRowsLocked() const {
  const auto width = static_cast<std::size_t>(std::max(blockColumns_, 1));
  std::size_t rows = 0;
  for (const std::string& line : block_) {
    rows += std::max<std::size_t>(1, (line.size() + width - 1) / width);
  }
  return rows;
}

void Console::DrawBlockLocked() {
  if (block_.empty()) return;
  Write(err_, BlockText(block_));
  std::fflush(err_);
}

void Console::ClearLiveLocked() {
  if (liveWidth_ == 0) return;
  Write(err_, "\r");
  Write(err_, std::string(liveWidth_, ' '));
  Write(err_, "\r");
  liveWidth_ = 0;
  std::fflush(err_);
}

}  // namespace norvane::cli
