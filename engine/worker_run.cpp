#include "engine/worker_run.h"

#include <string>
#include <utility>

#include "core/model_catalogue.h"
#include "core/selected_model.h"

namespace norvane {

namespace {

constexpr char kFailureCaption[] = "ERROR";
constexpr char kPromptCaption[] = "Information";
constexpr char kUsbSuccessCaption[] = "Information";
constexpr char kComSuccessCaption[] = "INFORMATION";
constexpr char kNoReasonGiven[] = "The system gave no reason.";

// Stands in for a link that could not be reopened: every write and read moves no bytes, at
// once, so the exchange retry rule runs out without waiting.
class AbsentLink final : public Link {
 public:
  void ConfigureLine(LineProfile) override {}
  void SetTimeouts(TimeoutProfile) override {}
  std::size_t Write(std::span<const std::uint8_t>) override { return 0; }
  std::size_t Read(std::span<std::uint8_t>) override { return 0; }
  std::size_t DiscardInput() override { return 0; }
  bool Gone() const override { return true; }
};

}  // namespace

OpenResult OpenSelectedLink(const SharedState& state, LinkProvider& links) {
  OpenResult opened = SelectedIn(state, ModelGroup::UsbModels)
                          ? links.OpenUsbDevice()
                          : links.OpenComPort(state.selectedComPort.Get());
  if (!opened.link && opened.reason.empty()) opened.reason = kNoReasonGiven;
  return opened;
}

WorkerRun::WorkerRun(const BurnParams& params)
    : window_(*params.window),
      state_(*params.state),
      links_(*params.links),
      clock_(*params.clock) {}

Link& WorkerRun::link() const {
  if (state_.hSerial) return *state_.hSerial;
  static AbsentLink absent;  // stateless, so one instance serves every worker
  return absent;
}

bool WorkerRun::OpenLink() const {
  OpenResult opened = OpenSelectedLink(state_, links_);
  state_.hSerial = std::move(opened.link);
  openFailure_.clear();
  if (!state_.hSerial) openFailure_ = std::move(opened.reason);
  return state_.hSerial != nullptr;
}

void WorkerRun::CloseLink() const { state_.hSerial.reset(); }

void WorkerRun::Fail(std::string_view text) const {
  window_.StopSecondsTimer();
  window_.ShowMessage({MessageKind::Failure, std::string(text), kFailureCaption, MessageIcon::Error,
                       openFailure_});
}

void WorkerRun::FailToOpen(std::string_view text) const {
  window_.StopSecondsTimer();
  window_.ShowMessage({MessageKind::OpenFailure, std::string(text), kFailureCaption,
                       MessageIcon::Error, openFailure_});
}

void WorkerRun::FailThenStopTimer(std::string_view text) const {
  window_.ShowMessage({MessageKind::Failure, std::string(text), kFailureCaption, MessageIcon::Error,
                       openFailure_});
  window_.StopSecondsTimer();
}

void WorkerRun::Refuse(const Refusal& refusal) const {
  if (refusal.timerAfterBox) {
    FailThenStopTimer(refusal.text);
  } else {
    Fail(refusal.text);
  }
}

void WorkerRun::Succeed(std::string_view text) const {
  const bool usb = SelectedIn(state_, ModelGroup::UsbModels);
  window_.StopSecondsTimer();
  window_.ShowMessage({MessageKind::Success,
                       std::string(text),
                       usb ? kUsbSuccessCaption : kComSuccessCaption,
                       MessageIcon::Information,
                       {}});
}

void WorkerRun::Prompt(std::string_view text) const {
  window_.ShowMessage(
      {MessageKind::Prompt, std::string(text), kPromptCaption, MessageIcon::Information, {}});
}

}  // namespace norvane
