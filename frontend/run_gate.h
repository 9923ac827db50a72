// The single-worker rule of both windows, and the file chosen during a run: at most one update
// runs at a time, and the size of a file chosen meanwhile is held back until it has ended,
// because fileLength belongs to the run in progress.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "core/shared_state.h"

namespace norvane::frontend {

class RunGate {
 public:
  // Claims the one run: false (and nothing changes) while a run is in progress. The Start
  // command has no other guard: Escape, Enter or a second click can reach it before the
  // worker has disabled the button.
  bool TryBegin();
  // Gives the claim back when the run could not be started at all.
  void Cancel();
  // The run's worker has returned: a file size held back is stored in fileLength now.
  void End(SharedState& state);
  // From TryBegin until End or Cancel.
  bool Running() const;

  // A file chosen in the open-file dialog: its size goes to fileLength at once when no run is
  // in progress, else when the run ends.
  void FileChosen(SharedState& state, std::uint32_t length);

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  std::optional<std::uint32_t> held_;
};

}  // namespace norvane::frontend
