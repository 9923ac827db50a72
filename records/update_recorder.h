// Keeps the history of one update: it stands between the worker and the front end's window,
// notes the start, and when the final message comes (the worker sets the counters back to 0
// after it) appends the record with the counters as they were, before the window shows the
// message. A record that cannot be kept changes nothing of the run: the warning goes to the
// front end's `warn` once the window has shown the final message.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/shared_state.h"
#include "engine/worker/operator.h"
#include "records/history.h"

namespace norvane::records {

struct ImageFacts {
  std::uint64_t length = 0;
  std::string sha256;
};

// The image that a run with `state` writes: state.suppliedImage or the embedded image.
ImageFacts DescribeImage(const SharedState& state);

// The embedded image's SHA-256; empty when the program carries none.
std::string EmbeddedImageSha256();

class UpdateRecorder final : public Operator {
 public:
  using Warn = std::function<void(const std::string&)>;

  // `program` and `version` name the front end; `image` the image's build name or file;
  // `historyPath` the history file (DefaultHistoryPath() unless the operator named another).
  UpdateRecorder(Operator& window, const SharedState& state, std::string program,
                 std::string version, std::string image, std::string historyPath, Warn warn);

  // Marks the start of a run; the constructor does it too. A window that runs several updates
  // calls it before each.
  void Start();
  // The port as the operator named it, when it is not the port-list entry (a device named in
  // place of the USB search).
  void SetPort(std::string port) { port_ = std::move(port); }

  // The worker greys out Start as its run begins: a window that runs update after update
  // gets each run's own start.
  void EnableStart(bool enabled) override {
    if (!enabled) Start();
    window_.EnableStart(enabled);
  }
  void StopSecondsTimer() override { window_.StopSecondsTimer(); }
  void ShowMessage(const OperatorMessage& message) override;

  // Called with the final message once its record is kept, before the window shows it (the
  // trace notes it there).
  void OnFinal(std::function<void(const OperatorMessage&)> onFinal) {
    onFinal_ = std::move(onFinal);
  }

  // Whether the run's record was appended (or tried); false until the final message.
  bool Recorded() const { return recorded_; }
  // Why the record could not be kept; empty when it was (or none was due yet).
  const std::string& HistoryError() const { return historyError_; }

  // The record of the run so far: the last message counts as the final one. Reads the image
  // for its SHA-256.
  HistoryRecord Record() const;

 private:
  Operator& window_;
  const SharedState& state_;
  HistoryRecord base_;
  std::chrono::system_clock::time_point startWall_;
  std::chrono::steady_clock::time_point start_;
  const std::string historyPath_;
  const Warn warn_;
  std::function<void(const OperatorMessage&)> onFinal_;
  std::optional<std::string> port_;
  std::optional<std::string> lastMessage_;
  bool lastSuccess_ = false;
  bool recorded_ = false;
  std::string historyError_;
  std::chrono::system_clock::time_point endWall_;
  std::chrono::steady_clock::time_point end_;
  std::int64_t retries_ = 0;
  std::int64_t exchangeFailures_ = 0;
};

}  // namespace norvane::records
