#include "records/update_recorder.h"

#include "core/image_resource.h"
#include "core/selected_model.h"
#include "engine/model_checks.h"
#include "text/sha256.h"

namespace norvane::records {

using text::Sha256Hex;

ImageFacts DescribeImage(const SharedState& state) {
  if (state.suppliedImage) {
    return {state.suppliedImage->size(), state.suppliedImageSha256.empty()
                                             ? Sha256Hex(*state.suppliedImage)
                                             : state.suppliedImageSha256};
  }
  // The embedded image is named by the digest the build worked out: its bytes stay unread.
  const ImageResource image = FindImageResource();
  ImageFacts facts;
  if (image.bytes != nullptr) {
    facts.length = image.size;
    facts.sha256 = kEmbeddedImageSha256;
  }
  ReleaseImageResource(image.handle);
  return facts;
}

std::string EmbeddedImageSha256() { return kEmbeddedImageSha256; }

UpdateRecorder::UpdateRecorder(Operator& window, const SharedState& state, std::string program,
                               std::string frontEnd, std::string version, std::string image,
                               std::string historyPath)
    : window_(window), state_(state), historyPath_(std::move(historyPath)) {
  // These fields stay the same from run to run; RecordLocked copies base_ and fills in the rest.
  base_.program = std::move(program);
  base_.frontEnd = std::move(frontEnd);
  base_.version = std::move(version);
  base_.image = std::move(image);
  base_.host = HostName();
  Start();
}

void UpdateRecorder::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  StartLocked();
}

// Takes no lock itself: BeginRun calls it while holding mutex_, which is not recursive. The wall
// clock gives the record's times and the steady clock its duration, so a clock set during a run
// does not distort the elapsed seconds.
void UpdateRecorder::StartLocked() {
  startWall_ = std::chrono::system_clock::now();
  start_ = std::chrono::steady_clock::now();
  lastMessage_.reset();
  lastReason_.clear();
  workerSeen_ = false;
  finalSeen_ = false;
  recorded_ = false;
  interrupted_.clear();
  phase_.clear();
  progress_ = 0;
  historyError_.clear();
  retries_ = 0;
  exchangeFailures_ = 0;
}

void UpdateRecorder::EnableStart(bool enabled) {
  if (enabled) WorkerStep();  // the run's end
  else BeginRun();
  window_.EnableStart(enabled);
}

void UpdateRecorder::StopSecondsTimer() {
  // The record of a stopped run is kept before the window hears of the call.
  WorkerStep();
  window_.StopSecondsTimer();
}

void UpdateRecorder::WorkerStep() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Does nothing in a run that was not stopped; there the final message keeps the record.
  if (!interrupted_.empty()) KeepLocked();
}

void UpdateRecorder::BeginRun() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A stop that came before the worker did anything stopped the run it is beginning now.
  if (!interrupted_.empty() && !workerSeen_) {
    // Returns without StartLocked, which would clear the stop and its cause. With workerSeen_ now
    // set, the next BeginRun starts afresh.
    workerSeen_ = true;
    KeepLocked();
    return;
  }
  StartLocked();
  workerSeen_ = true;
}

void UpdateRecorder::KeepLocked() {
  if (recorded_) return;
  historyError_ = AppendHistory(historyPath_, RecordLocked());
  // Set even when the append failed, so a run is tried once and the error stays in historyError_.
  recorded_ = true;
}

void UpdateRecorder::MarkEndLocked() {
  endWall_ = std::chrono::system_clock::now();
  end_ = std::chrono::steady_clock::now();
  retries_ = Get(state_.totalErrCounter);
  exchangeFailures_ = Get(state_.errCounter);
}

void UpdateRecorder::ShowMessage(const OperatorMessage& message) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workerSeen_ = true;
    // After a stop, the message and counters that Interrupt took stand; this message goes to the
    // window but not into the record.
    if (!interrupted_.empty()) {
      KeepLocked();
    } else {
      // Before the box: the time and counters at the moment the run reached its message.
      MarkEndLocked();
      lastMessage_ = message.text;
      lastReason_ = message.reason;
      lastSuccess_ = message.kind == MessageKind::Success;
    }
    // A second final message in the same run neither appends again nor calls onFinal_ again.
    first = IsFinal(message.kind) && !finalSeen_;
    if (first) finalSeen_ = true;
    if (first && !recorded_) KeepLocked();  // on disk before the operator sees the result
  }
  // Called with the mutex released, so the callback can ask Recorded() or HistoryError() without a
  // deadlock, and a message box does not block Interrupt.
  if (first && onFinal_) onFinal_(message);
  window_.ShowMessage(message);
}

bool UpdateRecorder::Interrupt(const std::string& cause, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first outcome stands, whether it is a kept record or an earlier stop.
  if (recorded_ || !interrupted_.empty()) return false;
  MarkEndLocked();
  // An empty interrupted_ means no stop, so a stop without a cause needs a word of its own.
  interrupted_ = cause.empty() ? std::string("unknown") : cause;
  const std::int32_t phase = Get(state_.flashStatus);
  // The panel's words, as the operator saw them when the run was stopped.
  phase_ = phase == kErasing ? "Erasing" : phase == kProgramming ? "Programming" : "Idle";
  progress_ = Get(state_.progress);
  lastMessage_ = message;
  lastReason_.clear();
  lastSuccess_ = false;
  return true;  // kept at the worker's next step
}

bool UpdateRecorder::Interrupted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !interrupted_.empty();
}

bool UpdateRecorder::Recorded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorded_;
}

std::string UpdateRecorder::HistoryError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return historyError_;
}

HistoryRecord UpdateRecorder::Record() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return RecordLocked();
}

HistoryRecord UpdateRecorder::RecordLocked() const {
  HistoryRecord r = base_;
  r.start = UtcText(startWall_);
  const bool ended = lastMessage_.has_value();
  const auto endWall = ended ? endWall_ : std::chrono::system_clock::now();
  const auto end = ended ? end_ : std::chrono::steady_clock::now();
  r.end = UtcText(endWall);
  r.elapsedSeconds = std::chrono::duration<double>(end - start_).count();
  r.port = port_ ? *port_ : state_.selectedComPort.Get();
  r.model = state_.selectedPLC;
  r.plcModel = ReportedModel(SelectedFacts(state_), state_.reported);
  r.plcVersion = ReportedVersion(SelectedFacts(state_), state_.reported);
  const ImageFacts image = DescribeImage(state_);
  r.imageLength = image.length;
  r.imageSha256 = image.sha256;
  r.message = ended ? *lastMessage_ : std::string("The update ended without a result.");
  r.reason = ended ? lastReason_ : std::string();
  r.success = ended && lastSuccess_;
  r.retries = retries_;
  r.exchangeFailures = exchangeFailures_;
  r.interrupted = interrupted_;
  r.phase = phase_;
  r.progress = progress_;
  return r;
}

}  // namespace norvane::records
