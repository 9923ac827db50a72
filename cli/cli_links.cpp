/*
 * An open passes through the stoppable wrapper first, then the --port substitution, and last
 * reaches the platform's provider.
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

// The lambda holds `stop` by reference, so the request must outlive this provider; `platform_`
// must stay declared before `stoppable_`, which is built over it.
CliLinkProvider::CliLinkProvider(std::unique_ptr<LinkProvider> platform,
                                 std::optional<std::string> usbPort, const StopRequest& stop)
    : platform_(std::move(platform), std::move(usbPort)),
      stoppable_(platform_, [&stop] { return stop.Requested(); }) {}

OpenResult CliLinkProvider::OpenComPort(const std::string& name) {
  return stoppable_.OpenComPort(name);
}

OpenResult CliLinkProvider::OpenUsbDevice() { return stoppable_.OpenUsbDevice(); }

void StoppableClock::SleepSeconds(unsigned seconds) {
  // Multiplying as long long before dividing avoids unsigned overflow and keeps part seconds: 1 s
  // with divisor 4 becomes 250 ms.
  stop_.WaitFor(std::chrono::milliseconds(seconds * 1000LL / divisor_));
}

}  // namespace norvane::cli
