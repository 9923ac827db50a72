// The command line's link provider: the platform's links, with --port standing in for the USB
// device search. Once a stop is requested, every link it gave out closes at its next operation
// and moves no more bytes, and no further link is opened (frontend/run_stop.h). The run then
// runs out without waiting, on the worker's own thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/run_stop.h"
#include "link/link.h"

namespace norvane::cli {

class CliLinkProvider final : public LinkProvider {
 public:
  // `usbPort`: the device that replaces the USB device search, when --port names one.
  CliLinkProvider(std::unique_ptr<LinkProvider> platform, std::optional<std::string> usbPort,
                  const frontend::RunStop& stop);

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

 private:
  // The platform's links, with the --port device in place of the USB device search.
  class PortForUsbSearch final : public LinkProvider {
   public:
    PortForUsbSearch(std::unique_ptr<LinkProvider> platform, std::optional<std::string> usbPort);
    OpenResult OpenComPort(const std::string& name) override;
    OpenResult OpenUsbDevice() override;

   private:
    std::unique_ptr<LinkProvider> platform_;
    std::optional<std::string> usbPort_;
  };

  PortForUsbSearch platform_;
  frontend::StoppableLinks stoppable_;  // over `platform_`
};

}  // namespace norvane::cli
