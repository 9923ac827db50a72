// How a PLC of a run of several is named in what the command line writes: its port heads each
// line and is the first member of each JSON object. In a run of one the label is empty and
// the texts stay as they are.
#pragma once

#include <string>

namespace norvane::cli {

// "PORT: line"; `line` itself when `label` is empty.
std::string LabelledLine(const std::string& label, const std::string& line);

// `object` (a JSON object's text) with {"port":"PORT", ...} first; `object` itself when
// `label` is empty.
std::string LabelledObject(const std::string& label, const std::string& object);

}  // namespace norvane::cli
