/*
 * Each open request goes first to the layer that checks for a stop, then to the one that puts the
 * --port device in place, and last to the platform's own provider.
 */
#include "cli/cli_links.h"

#include <utility>

namespace norvane::cli {

CliLinkProvider::PortForUsbSearch::PortForUsbSearch(std::unique_ptr<LinkProvider> platform,
                                                    std::optional<std::string> usbPort)
    : platform_(std::move(platform)), usbPort_(std::move(usbPort)) {}

OpenResult CliLinkProvider::PortForUsbSearch::OpenComPort(const std::string& name) {
  return platform_->OpenComPort(name);
}

OpenResult CliLinkProvider::PortForUsbSearch::OpenUsbDevice() {
  return usbPort_ ? platform_->OpenComPort(*usbPort_) : platform_->OpenUsbDevice();
}

// platform_ is declared before stoppable_, so it is already built when stoppable_ receives it and
// is destroyed after it; the declarations must keep that order.
CliLinkProvider::CliLinkProvider(std::unique_ptr<LinkProvider> platform,
                                 std::optional<std::string> usbPort, const frontend::RunStop& stop)
    : platform_(std::move(platform), std::move(usbPort)),
      stoppable_(platform_, stop) {}

OpenResult CliLinkProvider::OpenComPort(const std::string& name) {
  return stoppable_.OpenComPort(name);
}

OpenResult CliLinkProvider::OpenUsbDevice() { return stoppable_.OpenUsbDevice(); }

}  // namespace norvane::cli
