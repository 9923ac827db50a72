// Windows: the console's Ctrl-C ends the program as it always has (no watcher), and the
// operator's line is read from the standard input as a stream.
#include "cli/interrupt.h"

#include <csignal>
#include <iostream>

namespace norvane::cli {

StopRequest::StopRequest() = default;
StopRequest::~StopRequest() = default;

void StopRequest::Request(int signal) {
  int none = 0;
  if (!signal_.compare_exchange_strong(none, signal)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
  }
  changed_.notify_all();
}

bool StopRequest::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, duration, [this] { return Requested(); });
}

SignalWatcher::SignalWatcher(std::function<void(int)> onFirst) : onFirst_(std::move(onFirst)) {}
SignalWatcher::~SignalWatcher() = default;
void SignalWatcher::Run() {}

std::string SignalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
}

LineRead ReadOperatorLine(StopRequest& stop) {
  if (stop.Requested()) return LineRead::Stopped;
  std::string line;
  return std::getline(std::cin, line) ? LineRead::Line : LineRead::Ended;
}

}  // namespace norvane::cli
