// The search for the PLC's USB device: the first present device with the configured vendor id
// and product id 0001 that can be opened.
#pragma once

#include <string>
#include <string_view>

#include "link/link.h"
#include "link/usb_device.h"

namespace norvane {

// Opens the link to the USB device with vendor id vendorId (four lower-case hex digits, compared
// case-sensitively) and product id 0001. Matching devices are tried in a stable order; one that
// cannot be opened (another program holds it) is passed over. The time-outs of the link are
// divided by timeDivisor (tests only). pipeName is appended to the interface path on platforms
// that address the device through one; on Linux the device's tty node is the link and pipeName
// is unused. The link's waits watch `wake`.
OpenResult OpenMyDevPipe(const std::string& pipeName, std::string_view vendorId,
                         unsigned timeDivisor = 1, LinkWake wake = {});

}  // namespace norvane
