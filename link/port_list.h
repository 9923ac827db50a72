// The present serial ports, as the port list shows them.
#pragma once

#include <string>
#include <vector>

namespace norvane {

// Each entry is the name under which the link opens the port (at most 9 characters), sorted in
// plain byte order.
std::vector<std::string> ListSerialPorts();

}  // namespace norvane
