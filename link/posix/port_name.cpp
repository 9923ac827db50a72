/*
 * Turns a port name into a device path, or into a sentence saying why it is refused, by looking at
 * the text alone; whether the device exists is left to the open. A name without a slash must pass
 * the same test as a port-list entry.
 */
#include "link/posix/port_name.h"

namespace norvane {

namespace {

bool IsPortNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

}  // namespace

bool IsPortListName(const std::string& name) {
  // Both dot names would pass the character test below, yet /dev/. and /dev/.. are directories.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (!IsPortNameChar(c)) return false;
  }
  return true;
}

PortPath ResolvePortName(const std::string& name) {
  if (name.empty()) return {"", "No serial port was named; connect the PLC and choose its port."};
  // A C path ends at its first zero byte, so the system would open a shorter name than the one
  // checked here.
  if (name.find('\0') != std::string::npos) {
    return {"", "The serial port name holds a zero byte; give a port name or a device path."};
  }
  if (name.find('/') == std::string::npos) {
    if (IsPortListName(name)) return {"/dev/" + name, ""};
    return {"", "\"" + name +
                    "\" is not a serial port name: a port name holds only letters, digits, "
                    "'_', '.' and '-' (for example ttyUSB0), and a device path starts with '/'."};
  }
  if (name.front() != '/') {
    return {"", "\"" + name +
                    "\" is not a serial port name: a device path must be absolute, for example "
                    "/dev/ttyUSB0."};
  }
  return {name, ""};
}

}  // namespace norvane
