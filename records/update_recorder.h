// Keeps the history of one update: it stands between the worker and the front end's window,
// notes the start, and when the final message comes (the worker sets the counters back to 0
// after it) appends the record with the counters as they were, before the window shows the
// message. A record that cannot be kept changes nothing of the run: HistoryError() says why,
// and the front end says so once the run has ended (never in the middle of it, where a box
// would hold up the worker).
//
// A run stopped before its end (a signal, the window closed mid-update) is recorded as
// interrupted: the front end calls Interrupt() when the stop is asked for, and the record is
// kept then, with the panel and counters of that moment; what the worker says afterwards, as its
// link is taken away, is no outcome of the PLC and is not recorded.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/shared_state.h"
#include "engine/operator.h"
#include "records/history.h"

namespace norvane::records {

struct ImageFacts {
  std::uint64_t length = 0;
  std::string sha256;
};

// The image that a run with `state` writes: state.suppliedImage (hashed unless
// state.suppliedImageSha256 names its digest) or the embedded image (named by the digest the
// build worked out, none of its bytes read).
ImageFacts DescribeImage(const SharedState& state);

// The embedded image's SHA-256, as the build worked it out.
std::string EmbeddedImageSha256();

class UpdateRecorder final : public Operator {
 public:
  // `program` and `version` name the program, `frontEnd` which of them it is (kCommandLine,
  // kLinuxWindow, kWindowsWindow); `image` the image's build name or file; `historyPath` the
  // history file (DefaultHistoryPath() unless the operator named another).
  UpdateRecorder(Operator& window, const SharedState& state, std::string program,
                 std::string frontEnd, std::string version, std::string image,
                 std::string historyPath);

  // Marks the start of a run; the constructor does it too. A window that runs several updates
  // calls it before each.
  void Start();
  // The port as the operator named it, when it is not the port-list entry (a device named in
  // place of the USB search).
  void SetPort(std::string port) { port_ = std::move(port); }

  // The worker greys out Start as its run begins: a window that runs update after update
  // gets each run's own start.
  void EnableStart(bool enabled) override;
  void StopSecondsTimer() override;
  void ShowMessage(const OperatorMessage& message) override;

  // The run is being stopped by `cause` ("SIGINT", "window closed"); `message` is what the
  // operator is told of it. Takes the phase, progress and counters as they stand for the run's
  // record, which then says interrupted, and returns true; the run's later final message is
  // shown but not recorded. Returns false when the run's record is kept already (its final
  // message came first: that outcome stands) or a stop came before. Any thread may call it.
  //
  // The record is appended on the worker's thread, at its next step through the recorder (a
  // message, the end of its run), because the PLC's report in it is written by that thread; a
  // stopped run gets there at once when its link and waits end with the stop
  // (frontend/run_stop.h), so a front end that ends the program lets its worker run out first.
  // A stop that came before the worker began its run is that run's, recorded as the worker
  // begins (nothing is recorded when no run follows). A record that could not be kept is in
  // HistoryError(), for the caller to say.
  bool Interrupt(const std::string& cause, const std::string& message);
  // Whether the run was recorded as interrupted.
  bool Interrupted() const;

  // Called with the final message once its record is kept, before the window shows it (the
  // trace notes it there).
  void OnFinal(std::function<void(const OperatorMessage&)> onFinal) {
    onFinal_ = std::move(onFinal);
  }

  // Whether the run's record was appended (or tried); false until the final message.
  bool Recorded() const;
  // Why the record could not be kept; empty when it was (or none was due yet).
  std::string HistoryError() const;

  // The record of the run so far: the last message counts as the final one. Reads a supplied
  // image for its SHA-256 unless the state names it.
  HistoryRecord Record() const;

 private:
  void BeginRun();
  // A step of the worker: the record of a stopped run is kept now.
  void WorkerStep();
  void StartLocked();
  // Appends the run's record, once.
  void KeepLocked();
  HistoryRecord RecordLocked() const;
  // Takes the time and counters of this moment as the run's end.
  void MarkEndLocked();

  Operator& window_;
  const SharedState& state_;
  HistoryRecord base_;
  std::chrono::system_clock::time_point startWall_;
  std::chrono::steady_clock::time_point start_;
  const std::string historyPath_;
  std::function<void(const OperatorMessage&)> onFinal_;
  std::optional<std::string> port_;

  // The worker's thread and the one that stops the run meet here.
  mutable std::mutex mutex_;
  std::optional<std::string> lastMessage_;
  std::string lastReason_;
  bool lastSuccess_ = false;
  bool workerSeen_ = false;  // the worker has begun this run or shown a message in it
  bool finalSeen_ = false;
  bool recorded_ = false;
  std::string interrupted_;  // the cause, once the run was recorded as interrupted
  std::string phase_;
  std::int32_t progress_ = 0;
  std::string historyError_;
  std::chrono::system_clock::time_point endWall_;
  std::chrono::steady_clock::time_point end_;
  std::int64_t retries_ = 0;
  std::int64_t exchangeFailures_ = 0;
};

}  // namespace norvane::records
