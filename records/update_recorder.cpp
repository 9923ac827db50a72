#include "records/update_recorder.h"

#include <span>

#include "engine/core/image_resource.h"
#include "engine/worker/model_checks.h"
#include "records/sha256.h"

namespace norvane::records {

ImageFacts DescribeImage(const SharedState& state) {
  if (state.suppliedImage) {
    return {state.suppliedImage->size(), Sha256Hex(*state.suppliedImage)};
  }
  const ImageResource image = FindImageResource();
  ImageFacts facts;
  if (image.bytes != nullptr) {
    facts.length = image.size;
    facts.sha256 = Sha256Hex(std::span<const std::uint8_t>(image.bytes, image.size));
  }
  ReleaseImageResource(image.handle);
  return facts;
}

std::string EmbeddedImageSha256() {
  const SharedState none;
  return DescribeImage(none).sha256;
}

UpdateRecorder::UpdateRecorder(Operator& window, const SharedState& state, std::string program,
                               std::string version, std::string image, std::string historyPath,
                               Warn warn)
    : window_(window),
      state_(state),
      historyPath_(std::move(historyPath)),
      warn_(std::move(warn)) {
  base_.program = std::move(program);
  base_.version = std::move(version);
  base_.image = std::move(image);
  base_.host = HostName();
  Start();
}

void UpdateRecorder::Start() {
  startWall_ = std::chrono::system_clock::now();
  start_ = std::chrono::steady_clock::now();
  lastMessage_.reset();
  recorded_ = false;
  historyError_.clear();
  retries_ = 0;
  exchangeFailures_ = 0;
}

void UpdateRecorder::ShowMessage(const OperatorMessage& message) {
  // Before the box: the time and counters at the moment the run reached its message.
  endWall_ = std::chrono::system_clock::now();
  end_ = std::chrono::steady_clock::now();
  retries_ = Get(state_.totalErrCounter);
  exchangeFailures_ = Get(state_.errCounter);
  lastMessage_ = message.text;
  lastSuccess_ = message.kind == MessageKind::Success;
  const bool record = IsFinal(message.kind) && !recorded_;
  if (record) {
    // On disk before the operator sees the result.
    historyError_ = AppendHistory(historyPath_, Record());
    recorded_ = true;
    if (onFinal_) onFinal_(message);
  }
  window_.ShowMessage(message);
  if (record && !historyError_.empty() && warn_) warn_(historyError_);
}

HistoryRecord UpdateRecorder::Record() const {
  HistoryRecord r = base_;
  r.start = UtcText(startWall_);
  const bool ended = lastMessage_.has_value();
  const auto endWall = ended ? endWall_ : std::chrono::system_clock::now();
  const auto end = ended ? end_ : std::chrono::steady_clock::now();
  r.end = UtcText(endWall);
  r.elapsedSeconds = std::chrono::duration<double>(end - start_).count();
  r.port = port_ ? *port_ : state_.selectedComPort.Get();
  r.model = state_.selectedPLC;
  r.plcModel = ReportedModel(state_.selectedPLCID, state_.reported);
  r.plcVersion = ReportedVersion(state_.selectedPLCID, state_.reported);
  const ImageFacts image = DescribeImage(state_);
  r.imageLength = image.length;
  r.imageSha256 = image.sha256;
  r.message = ended ? *lastMessage_ : std::string("The update ended without a result.");
  r.success = ended && lastSuccess_;
  r.retries = retries_;
  r.exchangeFailures = exchangeFailures_;
  return r;
}

}  // namespace norvane::records
