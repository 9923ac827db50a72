#include "cli/listings.h"

#include <cstdio>

#include "engine/core/model_catalogue.h"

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

}  // namespace norvane::cli
