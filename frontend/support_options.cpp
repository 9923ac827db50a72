#include "frontend/support_options.h"

#include <string_view>

namespace norvane::frontend {

SupportOptions TakeSupportOptions(const std::vector<std::string>& arguments) {
  SupportOptions o;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    std::optional<std::string>* slot = nullptr;
    std::string_view name;
    for (const auto& [option, into] :
         {std::pair<std::string_view, std::optional<std::string>*>{"--trace", &o.trace},
          {"--history-file", &o.historyFile}}) {
      if (word == option ||
          (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=')) {
        slot = into;
        name = option;
      }
    }
    if (slot == nullptr) {
      o.rest.push_back(word);
      continue;
    }
    std::string value;
    if (word.size() > name.size()) {
      value = word.substr(name.size() + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    }
    if (value.empty()) {
      o.error = std::string(name) + " needs the name of a file.";
      return o;
    }
    if (slot->has_value()) {
      o.error = std::string(name) + " is given twice; give it once.";
      return o;
    }
    *slot = value;
  }
  return o;
}

std::string SupportUsage() {
  return "  --trace FILE         write everything that crosses the link to FILE, for\n"
         "                       support\n"
         "  --history-file FILE  keep the record of each update in FILE instead of the\n"
         "                       usual history\n";
}

}  // namespace norvane::frontend
