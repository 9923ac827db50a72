// The Linux link provider: serial ports by name, the USB device by the configured vendor id.
#include <memory>
#include <string>
#include <utility>

#include "build_config.h"
#include "link/posix/scaled_link_provider.h"
#include "link/posix/serial_link.h"
#include "link/posix/usb_search.h"
#include "link/system_links.h"

namespace norvane {

namespace {

// Holds the settings that all links of one provider share and passes them to each open, whether by
// name or by USB search.
class PosixLinkProvider final : public LinkProvider {
 public:
  PosixLinkProvider(unsigned timeDivisor, std::string vendorId, LinkWake wake)
      : timeDivisor_(timeDivisor), vendorId_(std::move(vendorId)), wake_(wake) {}

  OpenResult OpenComPort(const std::string& name) override {
    return OpenSerialPort(name, timeDivisor_, wake_);
  }
  // The first argument is not used on Linux, where the search opens the tty node itself.
  OpenResult OpenUsbDevice() override { return OpenMyDevPipe("", vendorId_, timeDivisor_, wake_); }

 private:
  unsigned timeDivisor_;
  std::string vendorId_;
  LinkWake wake_;
};

}  // namespace

std::unique_ptr<LinkProvider> MakeSystemLinkProvider(LinkWake wake) {
  // A divisor of 1 keeps the real profile times.
  return std::make_unique<PosixLinkProvider>(1, build::kUsbVendorId, wake);
}

// With a timeDivisor of 10 the standard read total of 3000 ms becomes 300 ms; the serial link
// takes 0 as 1.
std::unique_ptr<LinkProvider> MakeScaledLinkProvider(unsigned timeDivisor, std::string vendorId,
                                                     LinkWake wake) {
  return std::make_unique<PosixLinkProvider>(timeDivisor, std::move(vendorId), wake);
}

}  // namespace norvane
