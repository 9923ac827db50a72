// What the command line reads into a --port name before anything is opened: the device it
// stands for, and whether two names are one device. Each platform provides
// port_name_<platform>.cpp.
#pragma once

#include <string>

#include "records/path_clash.h"

namespace norvane::cli {

// The device path a --port name stands for: a port-list name (ttyUSB0) is /dev/NAME, a name
// with a '/' is a path already. On Windows the name itself (COM3). The same reading as the
// history's check that its file is not the port.
using text::DevicePath;

// Whether two --port names stand for the same device: the same text, the same path once a
// port-list name is read as /dev/NAME, or (where both exist) the same device number. On
// Windows: the same name in any case (COM3 and com3 are one port).
bool SameDevice(const std::string& a, const std::string& b);

}  // namespace norvane::cli
