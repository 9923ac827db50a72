#include "cli/cli_links.h"

#include <utility>

namespace norvane::cli {

namespace {

constexpr char kStopped[] = "The update was being stopped, so the link was not opened.";

// The platform's link until a stop is requested; then closed (on the thread that uses it) and
// silent: writes and reads move nothing, at once.
class StoppableLink final : public Link {
 public:
  StoppableLink(std::unique_ptr<Link> inner, const StopRequest& stop)
      : inner_(std::move(inner)), stop_(stop) {}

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
    if (inner_ && stop_.Requested()) inner_.reset();  // closing clears the exclusive claim
    return inner_ != nullptr;
  }

  std::unique_ptr<Link> inner_;
  const StopRequest& stop_;
};

}  // namespace

CliLinkProvider::CliLinkProvider(std::unique_ptr<LinkProvider> platform,
                                 std::optional<std::string> usbPort, const StopRequest& stop)
    : platform_(std::move(platform)), usbPort_(std::move(usbPort)), stop_(stop) {}

OpenResult CliLinkProvider::OpenComPort(const std::string& name) {
  if (stop_.Requested()) return Wrap({nullptr, kStopped});
  return Wrap(platform_->OpenComPort(name));
}

OpenResult CliLinkProvider::OpenUsbDevice() {
  if (stop_.Requested()) return Wrap({nullptr, kStopped});
  return Wrap(usbPort_ ? platform_->OpenComPort(*usbPort_) : platform_->OpenUsbDevice());
}

OpenResult CliLinkProvider::Wrap(OpenResult result) {
  ++opens_;
  if (!result.link) return result;  // the worker hands the reason on with its message
  result.link = std::make_unique<StoppableLink>(std::move(result.link), stop_);
  return result;
}

void StoppableClock::SleepSeconds(unsigned seconds) {
  stop_.WaitFor(std::chrono::milliseconds(seconds * 1000LL / divisor_));
}

}  // namespace norvane::cli
