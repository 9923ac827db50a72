// Whether two names lead to one file, and which device a port name stands for: the checks that
// keep a trace or history from overwriting the image, each other, or the PLC's line.
#pragma once

#include <string>

namespace norvane::text {

// Whether the two names lead to one file: one device and file number, through links too; two
// names of which neither exists yet are one when they resolve to one path. On Windows, a name
// that is the port's device name is the port.
bool SameFile(const std::string& a, const std::string& b);

// The device path a port name stands for: on Linux a port-list name (ttyUSB0) is /dev/NAME and
// a name with a '/' is a path already; on Windows the name itself (COM3). The command line's
// --port names are read through it too (cli/port_name.h).
std::string DevicePath(const std::string& port);

// Whether `path` names the serial port `port` (a device path, or a port-list name that stands
// for /dev/NAME or \\.\NAME).
bool IsThePort(const std::string& path, const std::string& port);

}  // namespace norvane::text
