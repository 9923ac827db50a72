#include "frontend/run_stop.h"

#include <utility>

namespace norvane::frontend {

namespace {

constexpr char kStopped[] = "The update was being stopped, so the link was not opened.";

// The link until a stop is requested; then closed, on the worker's thread that uses it, and
// silent: writes and reads move nothing, at once.
class StoppableLink final : public Link {
 public:
  StoppableLink(std::unique_ptr<Link> inner, const std::function<bool()>& stopped)
      : inner_(std::move(inner)), stopped_(stopped) {}

  void ConfigureLine(LineProfile profile) override {
    if (Live()) inner_->ConfigureLine(profile);
  }
  void SetTimeouts(TimeoutProfile profile) override {
    if (Live()) inner_->SetTimeouts(profile);
  }
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    return Live() ? inner_->Write(bytes) : 0;
  }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    return Live() ? inner_->Read(buffer) : 0;
  }
  std::size_t DiscardInput() override { return Live() ? inner_->DiscardInput() : 0; }

 private:
  bool Live() {
    if (inner_ && stopped_()) inner_.reset();  // closing releases the exclusive claim
    return inner_ != nullptr;
  }

  std::unique_ptr<Link> inner_;
  const std::function<bool()>& stopped_;  // the provider's, which outlives its links
};

}  // namespace

OpenResult StoppableLinks::OpenComPort(const std::string& name) {
  if (stopped_()) return {nullptr, kStopped};
  return Wrap(inner_.OpenComPort(name));
}

OpenResult StoppableLinks::OpenUsbDevice() {
  if (stopped_()) return {nullptr, kStopped};
  return Wrap(inner_.OpenUsbDevice());
}

OpenResult StoppableLinks::Wrap(OpenResult opened) {
  if (opened.link) opened.link = std::make_unique<StoppableLink>(std::move(opened.link), stopped_);
  return opened;
}

}  // namespace norvane::frontend
