#include "cli/listings.h"

#include <algorithm>
#include <cstdio>

#include "core/model_catalogue.h"
#include "link/port_list.h"

namespace norvane::cli {

std::vector<std::string> ModelListing() {
  std::vector<std::string> lines;
  for (const std::string& name : SortedModelNames()) {
    const int row = FindModelRow(name);
    char line[64];
    std::snprintf(line, sizeof line, "%-14s  0x%04X  %s", name.c_str(),
                  static_cast<unsigned>(plcID[row]),
                  IsInGroup(name, ModelGroup::UsbModels) ? "USB" : "COM");
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::string> PortListing() {
  const std::vector<StablePortName> stable = ListStablePortNames();
  std::vector<std::string> lines;
  for (const std::string& port : ListSerialPorts()) {
    const auto found = std::find_if(stable.begin(), stable.end(),
                                    [&](const StablePortName& s) { return s.name == port; });
    // A port without a stable name is listed bare, with no trailing blanks.
    if (found == stable.end()) {
      lines.push_back(port);
    } else {
      // Nine columns plus two blanks: ttyACM0 has seven characters, so four blanks stand before
      // its path.
      char name[16];
      std::snprintf(name, sizeof name, "%-9s  ", port.c_str());
      lines.push_back(name + found->byPath);
    }
  }
  return lines;
}

}  // namespace norvane::cli
