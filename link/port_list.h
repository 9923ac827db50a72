// The present serial ports, as the port list shows them.
#pragma once

#include <string>
#include <vector>

namespace norvane {

// Each entry is the name under which the link opens the port (at most 9 characters), sorted in
// plain byte order.
std::vector<std::string> ListSerialPorts();

// A present port's name that stays the same when the device is unplugged and plugged in again:
// a USB tty can come back under another number (ttyACM0 -> ttyACM1), its place on the bus
// cannot. On Linux the /dev/serial/by-path/... link that udev made for it.
struct StablePortName {
  std::string name;    // as ListSerialPorts gives it
  std::string byPath;  // opens as it is written, with --port
};

// The stable names of the present ports that have one, in the order of ListSerialPorts; empty
// where the system keeps no such names.
std::vector<StablePortName> ListStablePortNames();

}  // namespace norvane
