// The two listings of the command line: the model catalogue and the present serial ports.
#pragma once

#include <string>
#include <vector>

namespace norvane::cli {

// One line per model in the model list's order: name, ID code, link type ("USB" or "COM").
std::vector<std::string> ModelListing();

// The present serial ports, one a line, as the port list names them; a port that also has a
// stable name (/dev/serial/by-path/...) shows it beside: "ttyACM0    /dev/serial/by-path/...".
std::vector<std::string> PortListing();

}  // namespace norvane::cli
