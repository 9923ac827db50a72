// The command line's link provider: the platform's links, with --port standing in for the USB
// device search, and the system's reason for the last open that failed kept for the operator.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/link.h"

namespace norvane::cli {

class CliLinkProvider final : public LinkProvider {
 public:
  // `usbPort`: the device that replaces the USB device search, when --port names one.
  CliLinkProvider(std::unique_ptr<LinkProvider> platform, std::optional<std::string> usbPort);

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

  // Why the last open failed; empty when the last open succeeded or none was made.
  const std::string& LastFailure() const { return lastFailure_; }
  int Opens() const { return opens_; }

 private:
  OpenResult Remember(OpenResult result);

  std::unique_ptr<LinkProvider> platform_;
  std::optional<std::string> usbPort_;
  std::string lastFailure_;
  int opens_ = 0;
};

}  // namespace norvane::cli
