/*
 * Guards the run flag and the held file size with one mutex, so that a file chosen just as a run
 * ends is either held in time for End to store it or stored directly.
 */
#include "frontend/run_gate.h"

namespace norvane::frontend {

bool RunGate::TryBegin() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return false;
  running_ = true;
  return true;
}

void RunGate::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

void RunGate::End(SharedState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  if (held_) {
    state.fileLength.store(*held_, std::memory_order_relaxed);
    held_.reset();
  }
}

bool RunGate::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void RunGate::FileChosen(SharedState& state, std::uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    // A later pick overwrites the earlier one: only the last size reaches fileLength.
    held_ = length;
  } else {
    state.fileLength.store(length, std::memory_order_relaxed);
  }
}

}  // namespace norvane::frontend
