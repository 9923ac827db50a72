// The links of the shipped Windows programs: COM ports by name and the USB device search.
#include <windows.h>

#include "build_config.h"
#include "link/system_links.h"
#include "link/win32/scaled_link_provider.h"
#include "link/win32/serial_link_win32.h"
#include "link/win32/usb_search_setupapi.h"

namespace norvane {

namespace {

class Win32LinkProvider final : public LinkProvider {
 public:
  Win32LinkProvider(unsigned timeDivisor, LinkWake wake) : timeDivisor_(timeDivisor), wake_(wake) {}

  OpenResult OpenComPort(const std::string& name) override {
    return OpenSerialPort(name, timeDivisor_, wake_);
  }

  OpenResult OpenUsbDevice() override {
    // The search opens a matching device once to test it, closes it and opens it again; a failure
    // at any step gives the same INVALID_HANDLE_VALUE, so the message names both an absent device
    // and a held one.
    HANDLE handle = OpenMyDevPipe("");
    if (handle == INVALID_HANDLE_VALUE) {
      return {nullptr, std::string("No USB device with vendor id ") + build::kUsbVendorId +
                           " and product id 0001 is present, or another program holds it. "
                           "Check the cable and the PLC's USB driver."};
    }
    return {std::make_unique<Win32SerialLink>(handle, timeDivisor_), {}};
  }

 private:
  unsigned timeDivisor_;
  LinkWake wake_;
};

}  // namespace

std::unique_ptr<LinkProvider> MakeSystemLinkProvider(LinkWake wake) {
  return std::make_unique<Win32LinkProvider>(1, wake);
}

std::unique_ptr<LinkProvider> MakeScaledLinkProvider(unsigned timeDivisor, LinkWake wake) {
  return std::make_unique<Win32LinkProvider>(timeDivisor, wake);
}

}  // namespace norvane
