// The two listings of the command line: the model catalogue and the present serial ports.
#pragma once

#include <string>
#include <vector>

namespace norvane::cli {

// One line per model in the model list's order: name, ID code, link type ("USB" or "COM").
std::vector<std::string> ModelListing();

}  // namespace norvane::cli
