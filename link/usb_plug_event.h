// An arrival or departure of the PLC's USB device, as each platform's device notifications
// announce it: the device, and the USB port it is plugged into.
#pragma once

#include <string>

namespace norvane {

struct UsbPlugEvent {
  enum class Kind { Plugged, Unplugged };
  Kind kind = Kind::Plugged;
  // The USB port: its stable by-path name (udev's ID_PATH of the USB device, as under
  // /dev/serial/by-path), or the kernel's name of the port ("1-2.3") where udev gives none.
  std::string port;
  std::string devNode;  // the tty node, "/dev/ttyACM0"
};

}  // namespace norvane
