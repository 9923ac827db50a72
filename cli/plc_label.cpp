/*
 * Heads a line or a JSON object with the PLC's port; the object needs a member of its own, since a
 * comma follows the port.
 */
#include "cli/plc_label.h"

#include "cli/json_text.h"

namespace norvane::cli {

std::string LabelledLine(const std::string& label, const std::string& line) {
  return label.empty() ? line : label + ": " + line;
}

std::string LabelledObject(const std::string& label, const std::string& object) {
  return label.empty() ? object : "{\"port\":" + JsonString(label) + "," + object.substr(1);
}

}  // namespace norvane::cli
