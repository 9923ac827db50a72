/*
 * Holds the table of PLC models and works out from it what the simulated PLC must know of one: its
 * codes, its erase steps, and the bytes and blocks it is sent. FindSimModel copies a row into a
 * SimModel, whose methods compute from the copied fields, except that EraseSteps looks the row up
 * again by name. Lengths passed in are those of the whole image; the 4096 bytes that a sector4k
 * model keeps back are taken off inside.
 */
#include "sim/sim_model.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace norvane::sim {

namespace {

// Selects the formula in EraseSteps. K128, K16 and K2 add a step even when the length is an exact
// multiple, while Sector4k and Rounded2k round up.
enum class EraseClass { K128, K16, Sector4k, Rounded2k, Fixed4, K2 };

// D1001 values on either side of the version-4 line (bits 4 to 7 hold the major version).
constexpr std::uint16_t kVersion3 = 0x0030;
constexpr std::uint16_t kVersion4 = 0x0041;
// D1386 of the MR5-R family.
constexpr std::uint16_t kMr5rFamily = 16696;

// The table fills this by position, so a changed field order must be followed in the rows; two of
// the adjacent bools swapped would still compile.
struct Row {
  const char* name;
  std::uint16_t id;
  bool usb, aio, sector4k, powerCycle;
  EraseClass erase;
  unsigned block;
  std::uint16_t d1386, d1001, d1148;  // the registers as the PLC holds them
};

using E = EraseClass;
// name, ID code, USB, AIO, 4 KiB sectors, power cycle, erase class, block size, D1386, D1001,
// D1148
constexpr std::array<Row, 32> kRows = {{
    {"MR5-KW5-V2", 0x000C, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"TN5", 0x000E, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"PH5", 0x000F, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"GB5", 0x0013, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"MR5-R-V2", 0x000C, false, false, false, true, E::K128, 128, kMr5rFamily, kVersion3, 0},
    {"HU", 0x0015, true, false, false, false, E::K16, 256, 0, kVersion3, 0},
    {"NJ6", 0x0000, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"40KW5-AIO", 0x000D, false, true, false, false, E::Fixed4, 256, 0, kVersion3, 0},
    {"PH-V3", 0x0008, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"QIT-MR5-V2", 0xA001, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"HU-W", 0xA002, true, false, false, false, E::K16, 256, 0, kVersion3, 0},
    {"GB5-W", 0xA003, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"BT700", 0x3000, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"MR-KW-NJ5", 0x0003, false, false, false, false, E::K2, 128, 0, kVersion3, 0},
    {"KW5-MOB", 0xA006, false, false, false, true, E::K128, 128, 0, kVersion3, 0},
    {"GB58", 0x0013, false, false, false, false, E::K128, 128, 0, kVersion3, 1},
    {"MR5-N", 0x0017, false, false, false, false, E::K128, 128, 0, kVersion3, 0},
    {"BT600", 0x3010, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"BT600-AIO", 0x3010, true, true, false, false, E::Rounded2k, 256, 0, kVersion3, 0},
    {"HU46", 0x0015, true, false, false, false, E::K128, 128, 0, kVersion3, 1},
    {"MR6-KW6", 0x0020, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"FYP-Z", 0xA00B, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"BT500", 0x3020, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"KW6-AIO", 0x0020, true, true, false, false, E::Rounded2k, 256, 0, kVersion3, 0},
    {"MR5-KW5-V4", 0x000C, false, false, false, false, E::K2, 128, 0, kVersion4, 0},
    {"PH-V4", 0x0008, false, false, false, false, E::K2, 128, 0, kVersion4, 0},
    {"QIT-MR5-V4", 0xA001, false, false, false, false, E::K2, 128, 0, kVersion4, 0},
    {"MR6-KOMPLET", 0x0020, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"MR5-R-V4", 0x000C, false, false, false, true, E::K128, 128, kMr5rFamily, kVersion4, 0},
    {"JG6PH6", 0x0022, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
    {"PH6-AIO", 0x0022, true, true, false, false, E::Rounded2k, 256, 0, kVersion3, 0},
    {"BT600-TO-BT700", 0x3010, true, false, true, false, E::Sector4k, 256, 0, kVersion3, 0},
}};

// The name is the key because ID codes repeat: 0x0020 belongs to MR6-KW6, KW6-AIO and MR6-KOMPLET.
// The match is exact, including case.
const Row* FindRow(std::string_view name) {
  const auto it = std::find_if(kRows.begin(), kRows.end(),
                               [&](const Row& r) { return name == r.name; });
  return it == kRows.end() ? nullptr : &*it;
}

// Tests the remainder instead of adding b - 1 to a, which could overflow; b must not be 0. 2048 by
// 2048 gives 1, 2049 by 2048 gives 2.
std::uint32_t CeilDiv(std::uint32_t a, std::uint32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

std::uint16_t SimModel::LoaderId() const {
  // The COM model QIT-MR5-V2 with 0xA001 reports 0x2001, the USB model HU-W keeps its 0xA002.
  return usb ? idCode : static_cast<std::uint16_t>(idCode & 0x7FFF);
}

std::uint32_t SimModel::EraseSteps(std::uint32_t length) const {
  // The row is used without a test for null, so `name` must come from the table, as FindSimModel
  // sets it. The default image of 2076672 bytes takes 506 steps as Sector4k, 1014 as Rounded2k and
  // 1015 as K2.
  switch (FindRow(name)->erase) {
    case E::K128: return length / 131072 + 1;
    case E::K16: return length / 16384 + 1;
    // The comparison comes first because the unsigned subtraction would wrap around for a shorter
    // image.
    case E::Sector4k: return length <= 4096 ? 0 : CeilDiv(length - 4096, 4096);
    case E::Rounded2k: return CeilDiv(length, 2048);
    case E::Fixed4: return 4;
    case E::K2: return length / 2048 + 1;
  }
  return 0;
}

std::uint32_t SimModel::TransferLength(std::uint32_t length) const {
  if (!sector4k) return length;
  return length <= 4096 ? 0 : length - 4096;
}

std::uint32_t SimModel::Blocks(std::uint32_t length) const {
  // For the default image a BT600 is sent 2072576 bytes, exactly 8096 blocks of 256; one byte more
  // would cost another block.
  return CeilDiv(TransferLength(length), blockSize);
}

std::optional<SimModel> FindSimModel(std::string_view name) {
  const Row* row = FindRow(name);
  if (row == nullptr) return std::nullopt;
  SimModel m;
  m.name = row->name;
  m.idCode = row->id;
  m.usb = row->usb;
  m.aio = row->aio;
  m.sector4k = row->sector4k;
  // USB decides first; the power-cycle flag counts for COM models only.
  m.reconnect = row->usb ? Reconnect::Replug
                         : (row->powerCycle ? Reconnect::PowerCycle : Reconnect::BySelf);
  m.blockSize = row->block;
  m.d1386 = row->d1386;
  m.d1001 = row->d1001;
  m.d1148 = row->d1148;
  return m;
}

std::string SimModelNames() {
  // In the order the command line lists them: by name, as unsigned bytes.
  std::vector<std::string_view> sorted;
  for (const Row& r : kRows) sorted.push_back(r.name);
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const std::string_view name : sorted) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace norvane::sim
