// The one option of both desktop programs, --port NAME (or --port=NAME): a serial port to list
// and select, which for a USB model stands in for the USB device search while it is selected.
// Any other argument is ignored and handed back, so that a shortcut with an argument or a file
// dropped on the program still starts the window; each program says what it ignored in its own
// way. Each program words the refusals in its own sentences (its examples of port names differ).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::frontend {

enum class PortOptionFault {
  None,
  MissingName,        // --port at the end, or with an empty name
  GivenTwice,         // a second --port
  ControlCharacters,  // a name that holds control characters
};

struct PortOption {
  std::optional<std::string> port;  // unset when none was given or the arguments are refused
  PortOptionFault fault = PortOptionFault::None;
  std::vector<std::string> ignored;  // the arguments that are not --port, in order
};

// `arguments` are those after the program's name (and after the toolkit took its own). The
// first fault ends the reading.
PortOption ParsePortOption(std::span<const std::string_view> arguments);

}  // namespace norvane::frontend
