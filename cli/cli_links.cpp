#include "cli/cli_links.h"

#include <utility>

namespace norvane::cli {

CliLinkProvider::CliLinkProvider(std::unique_ptr<LinkProvider> platform,
                                 std::optional<std::string> usbPort)
    : platform_(std::move(platform)), usbPort_(std::move(usbPort)) {}

OpenResult CliLinkProvider::OpenComPort(const std::string& name) {
  return Remember(platform_->OpenComPort(name));
}

OpenResult CliLinkProvider::OpenUsbDevice() {
  return Remember(usbPort_ ? platform_->OpenComPort(*usbPort_) : platform_->OpenUsbDevice());
}

OpenResult CliLinkProvider::Remember(OpenResult result) {
  ++opens_;
  lastFailure_.clear();
  if (!result.link) {
    lastFailure_ = result.reason.empty() ? "The system gave no reason." : result.reason;
  }
  return result;
}

}  // namespace norvane::cli
