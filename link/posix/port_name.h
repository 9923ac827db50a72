// How a port name maps onto a device path.
#pragma once

#include <string>

namespace norvane {

struct PortPath {
  std::string path;   // the device path to open; empty when the name is refused
  std::string error;  // why the name is refused; empty when it is accepted
};

// "ttyUSB0" -> "/dev/ttyUSB0"; "/dev/serial/by-id/x" stays as it is. A name without '/' holds
// only [A-Za-z0-9_.-] and is neither "." nor ".."; a name with '/' starts with '/'.
PortPath ResolvePortName(const std::string& name);

// True for a name that may stand in the port list and open as /dev/NAME.
bool IsPortListName(const std::string& name);

}  // namespace norvane
