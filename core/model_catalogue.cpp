#include "core/model_catalogue.h"

#include <algorithm>

namespace norvane {

namespace {

constexpr unsigned kNone = 0;
// The PLC is reached through its USB device instead of a COM port.
constexpr unsigned kUsb = GroupBit(ModelGroup::UsbModels);
// Application-mode frames carry the target byte 0x5B instead of 0x59.
constexpr unsigned kAio = GroupBit(ModelGroup::AioModels);
// The loader erases 4096-byte sectors; the image's last 4096 bytes are neither erased nor sent.
constexpr unsigned kSector4k = GroupBit(ModelGroup::Sector4kModels);
// The PLC enters its loader through a power cycle.
constexpr unsigned kPowerCycle = GroupBit(ModelGroup::PowerCycleModels);

using enum SizeClass;
using enum EraseClass;

// The order of rows is fixed: the row index is the model's identity.
constexpr ModelFacts kRows[kModelCount] = {
    // name            ID      groups             size       erase       block  reserve wait
    {"MR5-KW5-V2",     0x000C, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 0
    {"TN5",            0x000E, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 1
    {"PH5",            0x000F, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 2
    {"GB5",            0x0013, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 3
    {"MR5-R-V2",       0x000C, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2},  // 4
    {"HU",             0x0015, kUsb,              Max2kx240, Blocks16k,  256,   0,      2},  // 5
    {"NJ6",            0x0000, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 6
    {"40KW5-AIO",      0x000D, kAio,              Max4k,     Fixed4,     256,   0,      1},  // 7
    {"PH-V3",          0x0008, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 8
    {"QIT-MR5-V2",     0xA001, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 9
    {"HU-W",           0xA002, kUsb,              Max2kx240, Blocks16k,  256,   0,      2},  // 10
    {"GB5-W",          0xA003, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 11
    {"BT700",          0x3000, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 12
    {"MR-KW-NJ5",      0x0003, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 13
    {"KW5-MOB",        0xA006, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2},  // 14
    {"GB58",           0x0013, kNone,             Max128kx4, Blocks128k, 128,   0,      1},  // 15
    {"MR5-N",          0x0017, kNone,             Max128kx7, Blocks128k, 128,   0,      1},  // 16
    {"BT600",          0x3010, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 17
    {"BT600-AIO",      0x3010, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5},  // 18
    {"HU46",           0x0015, kUsb,              Max128kx7, Blocks128k, 128,   0,      2},  // 19
    {"MR6-KW6",        0x0020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 20
    {"FYP-Z",          0xA00B, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 21
    {"BT500",          0x3020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 22
    {"KW6-AIO",        0x0020, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5},  // 23
    {"MR5-KW5-V4",     0x000C, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 24
    {"PH-V4",          0x0008, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 25
    {"QIT-MR5-V4",     0xA001, kNone,             Max2kx240, Blocks2k,   128,   0,      1},  // 26
    {"MR6-KOMPLET",    0x0020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 27
    {"MR5-R-V4",       0x000C, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2},  // 28
    {"JG6PH6",         0x0022, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 29
    {"PH6-AIO",        0x0022, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5},  // 30
    {"BT600-TO-BT700", 0x3010, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5},  // 31
};

// A selection outside the catalogue: the empty name, the classes that name no model.
constexpr ModelFacts kUnlisted = {"", 0, kNone, Max2kx240, Blocks2k, 128, 0, 1};

// The columns that only hold together: a 4 KiB-sector model keeps its reserve and erases by
// sector, is reached over USB and sends the large blocks; a power-cycle model uses a COM port.
constexpr bool RowsAgree() {
  for (const ModelFacts& row : kRows) {
    const bool sector4k = (row.groups & kSector4k) != 0;
    if (sector4k != (row.reserve != 0) || sector4k != (row.erase == Sectors4k)) {
      return false;
    }
    if (sector4k && ((row.groups & kUsb) == 0 || row.blockSize != kLargestBlockSize)) return false;
    if ((row.groups & kPowerCycle) != 0 && (row.groups & kUsb) != 0) return false;
    if (row.blockSize != kLargestBlockSize && row.blockSize != 128) return false;
    if (row.reconnectWait == 0) return false;
  }
  return true;
}
static_assert(RowsAgree());

// The name and ID code columns, copied row for row into the tables the rest of the program reads.
struct NameColumn {
  char rows[kModelCount][kModelNameField];
};
struct IdColumn {
  std::uint16_t rows[kModelCount];
};

constexpr NameColumn NamesOf() {
  NameColumn column{};
  for (int row = 0; row < kModelCount; ++row) {
    for (int i = 0; i < kModelNameField; ++i) column.rows[row][i] = kRows[row].name[i];
  }
  return column;
}

constexpr IdColumn IdsOf() {
  IdColumn column{};
  for (int row = 0; row < kModelCount; ++row) column.rows[row] = kRows[row].id;
  return column;
}

constexpr NameColumn kNames = NamesOf();
constexpr IdColumn kIds = IdsOf();

}  // namespace

const char (&plcList)[kModelCount][kModelNameField] = kNames.rows;
const std::uint16_t (&plcID)[kModelCount] = kIds.rows;

int FindModelRow(std::string_view name) {
  // Compare as NUL-terminated texts: a name with an embedded NUL matches nothing.
  if (name.find('\0') != std::string_view::npos) return -1;
  int found = -1;
  for (int row = 0; row < kModelCount; ++row) {
    if (name == std::string_view(plcList[row])) found = row;
  }
  return found;
}

const ModelFacts& ModelRowFacts(int row) {
  return row >= 0 && row < kModelCount ? kRows[row] : kUnlisted;
}

const ModelFacts& FactsOf(std::string_view name) { return ModelRowFacts(FindModelRow(name)); }

bool IsInGroup(std::string_view name, ModelGroup group) { return InGroup(FactsOf(name), group); }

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
