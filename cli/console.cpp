#include "cli/console.h"

namespace norvane::cli {

namespace {

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void Console::Out(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  Write(out_, line);
  Write(out_, "\n");
  std::fflush(out_);
}

void Console::Err(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
  Write(err_, line);
  Write(err_, "\n");
  std::fflush(err_);
}

void Console::ErrPartial(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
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

void Console::ClearLive() {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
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
