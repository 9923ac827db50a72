#include "engine/core/model_catalogue.h"

#include <algorithm>
#include <cstring>

namespace norvane {

// Row | name | ID code. The groups follow below; the order of rows is fixed.
const char plcList[kModelCount][kModelNameField] = {
    "MR5-KW5-V2",  // 0
    "TN5",         // 1
    "PH5",         // 2
    "GB5",         // 3
    "MR5-R-V2",    // 4
    "HU",          // 5
    "NJ6",         // 6
    "40KW5-AIO",   // 7
    "PH-V3",       // 8
    "QIT-MR5-V2",  // 9
    "HU-W",        // 10
    "GB5-W",       // 11
    "BT700",       // 12
    "MR-KW-NJ5",   // 13
    "KW5-MOB",     // 14
    "GB58",        // 15
    "MR5-N",       // 16
    "BT600",       // 17
    "BT600-AIO",   // 18
    "HU46",        // 19
    "MR6-KW6",     // 20
    "FYP-Z",       // 21
    "BT500",       // 22
    "KW6-AIO",     // 23
    "MR5-KW5-V4",  // 24
    "PH-V4",       // 25
    "QIT-MR5-V4",  // 26
    "MR6-KOMPLET", // 27
    "MR5-R-V4",    // 28
    "JG6PH6",      // 29
    "PH6-AIO",     // 30
    "BT600-TO-BT700",  // 31: the longest name, 14 characters
};

const std::uint16_t plcID[kModelCount] = {
    0x000C, 0x000E, 0x000F, 0x0013, 0x000C, 0x0015, 0x0000, 0x000D,  // rows 0-7
    0x0008, 0xA001, 0xA002, 0xA003, 0x3000, 0x0003, 0xA006, 0x0013,  // rows 8-15
    0x0017, 0x3010, 0x3010, 0x0015, 0x0020, 0xA00B, 0x3020, 0x0020,  // rows 16-23
    0x000C, 0x0008, 0xA001, 0x0020, 0x000C, 0x0022, 0x0022, 0x3010,  // rows 24-31
};

namespace {

// The PLC is reached through its USB device instead of a COM port.
constexpr std::string_view kUsbModels[] = {
    "HU",     "HU-W",    "BT700",  "BT600",       "BT600-AIO", "HU46",    "MR6-KW6",
    "MR6-KOMPLET", "FYP-Z", "BT500", "KW6-AIO", "JG6PH6", "PH6-AIO", "BT600-TO-BT700",
};
// Application-mode frames carry the target byte 0x5B instead of 0x59.
constexpr std::string_view kAioModels[] = {"40KW5-AIO", "BT600-AIO", "KW6-AIO", "PH6-AIO"};
// The loader erases 4096-byte sectors; the image's last 4096 bytes are neither erased nor sent.
constexpr std::string_view kSector4kModels[] = {
    "BT700", "BT600", "MR6-KW6", "MR6-KOMPLET", "FYP-Z", "BT500", "JG6PH6", "BT600-TO-BT700",
};
// The PLC enters its loader through a power cycle.
constexpr std::string_view kPowerCycleModels[] = {"MR5-R-V2", "MR5-R-V4", "KW5-MOB"};

template <std::size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

int FindModelRow(std::string_view name) {
  // Compare as NUL-terminated texts: a name with an embedded NUL matches nothing.
  if (name.find('\0') != std::string_view::npos) return -1;
  int found = -1;
  for (int row = 0; row < kModelCount; ++row) {
    if (name == std::string_view(plcList[row])) found = row;
  }
  return found;
}

bool IsInGroup(std::string_view name, ModelGroup group) {
  switch (group) {
    case ModelGroup::UsbModels: return Contains(kUsbModels, name);
    case ModelGroup::AioModels: return Contains(kAioModels, name);
    case ModelGroup::Sector4kModels: return Contains(kSector4kModels, name);
    case ModelGroup::PowerCycleModels: return Contains(kPowerCycleModels, name);
  }
  return false;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> SortedModelNames() {
  std::vector<std::string> names(std::begin(plcList), std::end(plcList));
  std::sort(names.begin(), names.end());  // std::string compares as unsigned bytes
  return names;
}

std::string ModelFromBuildName(std::string_view buildName) {
  const auto underscore = buildName.find('_');
  if (underscore == std::string_view::npos) return {};
  return std::string(buildName.substr(0, underscore));
}

}  // namespace norvane
