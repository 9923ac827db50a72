// The PLC's USB device as libudev shows it: a tty whose USB device (devtype usb_device) has the
// build's vendor id and product id 0001. The USB search and the station's device events both
// look for it.
#pragma once

#include <libudev.h>

#include <string_view>

namespace norvane {

// The USB device `tty` belongs to when it is the PLC's; null otherwise. It belongs to `tty` and
// is released with it.
udev_device* PlcUsbDevice(udev_device* tty, std::string_view vendorId);

}  // namespace norvane
