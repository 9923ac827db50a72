// How a PLC of a run of several is named in what the command line writes: its port heads each
// line and is the first member of each JSON object. In a run of one the label is empty and
// the texts stay as they are.
#pragma once

#include <string>

#include "text/json.h"

namespace norvane::cli {

// "PORT: line"; `line` itself when `label` is empty.
std::string LabelledLine(const std::string& label, const std::string& line);

// The text of `object` with {"port":"PORT", ...} first; of `object` itself when `label` is
// empty.
std::string LabelledObject(const std::string& label, const text::Json& object);

}  // namespace norvane::cli
