#include "cli/plc_label.h"

#include "cli/json_text.h"

namespace norvane::cli {

std::string LabelledLine(const std::string& label, const std::string& line) {
  return label.empty() ? line : label + ": " + line;
}

std::string LabelledObject(const std::string& label, const text::Json& object) {
  if (label.empty()) return JsonText(object);
  text::Json labelled;
  labelled["port"] = label;
  for (const auto& [key, value] : object.items()) labelled[key] = value;
  return JsonText(labelled);
}

}  // namespace norvane::cli
