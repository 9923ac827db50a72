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
using enum FamilyCheck;
using enum Variant;
using enum LoaderGate;

// The version column: whether firmware and loader report the loader version.
constexpr bool kReported = true;
constexpr bool kNotReported = false;
// The alternate ID column of a row that answers with its own ID code only.
constexpr std::nullopt_t kOwnOnly = std::nullopt;

// The order of rows is fixed: the row index is the model's identity.
// clang-format off
constexpr ModelFacts kRows[kModelCount] = {
    // name            ID      groups             size       erase       block  reserve wait  family    variant    version       gate     alternate ID
    {"MR5-KW5-V2",     0x000C, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    Mr5Kw5,   BelowV4,   kNotReported, NoGate,  0x000D},    // 0
    {"TN5",            0x000E, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 1
    {"PH5",            0x000F, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 2
    {"GB5",            0x0013, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    Gb,       D1148Zero, kNotReported, NoGate,  kOwnOnly},  // 3
    {"MR5-R-V2",       0x000C, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2,    Mr5R,     BelowV4,   kNotReported, NoGate,  0x000D},    // 4
    {"HU",             0x0015, kUsb,              Max2kx240, Blocks16k,  256,   0,      2,    Hu,       D1148Zero, kNotReported, NoGate,  kOwnOnly},  // 5
    {"NJ6",            0x0000, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 6
    {"40KW5-AIO",      0x000D, kAio,              Max4k,     Fixed4,     256,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 7
    {"PH-V3",          0x0008, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    Ph,       BelowV4,   kNotReported, NoGate,  kOwnOnly},  // 8
    {"QIT-MR5-V2",     0xA001, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    QitMr5,   BelowV4,   kNotReported, NoGate,  kOwnOnly},  // 9
    {"HU-W",           0xA002, kUsb,              Max2kx240, Blocks16k,  256,   0,      2,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 10
    {"GB5-W",          0xA003, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 11
    {"BT700",          0x3000, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 12
    {"MR-KW-NJ5",      0x0003, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 13
    {"KW5-MOB",        0xA006, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 14
    {"GB58",           0x0013, kNone,             Max128kx4, Blocks128k, 128,   0,      1,    Gb,       D1148Set,  kNotReported, NoGate,  kOwnOnly},  // 15
    {"MR5-N",          0x0017, kNone,             Max128kx7, Blocks128k, 128,   0,      1,    NoFamily, NoVariant, kNotReported, NoGate,  kOwnOnly},  // 16
    {"BT600",          0x3010, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 17
    {"BT600-AIO",      0x3010, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5,    NoFamily, NoVariant, kReported,    FromV10, kOwnOnly},  // 18
    {"HU46",           0x0015, kUsb,              Max128kx7, Blocks128k, 128,   0,      2,    Hu,       D1148Set,  kNotReported, NoGate,  kOwnOnly},  // 19
    {"MR6-KW6",        0x0020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 20
    {"FYP-Z",          0xA00B, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 21
    {"BT500",          0x3020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 22
    {"KW6-AIO",        0x0020, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5,    NoFamily, NoVariant, kReported,    FromV12, kOwnOnly},  // 23
    {"MR5-KW5-V4",     0x000C, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    Mr5Kw5,   V4,        kNotReported, NoGate,  0x000D},    // 24
    {"PH-V4",          0x0008, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    Ph,       V4,        kNotReported, NoGate,  kOwnOnly},  // 25
    {"QIT-MR5-V4",     0xA001, kNone,             Max2kx240, Blocks2k,   128,   0,      1,    QitMr5,   V4,        kNotReported, NoGate,  kOwnOnly},  // 26
    {"MR6-KOMPLET",    0x0020, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 27
    {"MR5-R-V4",       0x000C, kPowerCycle,       Max128kx4, Blocks128k, 128,   0,      2,    Mr5R,     V4,        kNotReported, NoGate,  0x000D},    // 28
    {"JG6PH6",         0x0022, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 29
    {"PH6-AIO",        0x0022, kUsb | kAio,       Max40k,    Rounded2k,  256,   0,      5,    NoFamily, NoVariant, kReported,    FromV10, kOwnOnly},  // 30
    {"BT600-TO-BT700", 0x3010, kUsb | kSector4k,  Max2028k,  Sectors4k,  256,   4096,   5,    NoFamily, NoVariant, kReported,    NoGate,  kOwnOnly},  // 31
};
// clang-format on

// A selection outside the catalogue: the empty name, the classes that name no model, no check
// after the ID.
constexpr ModelFacts kUnlisted = {"", 0,        kNone,     Max2kx240,    Blocks2k, 128,     0,
                                  1,  NoFamily, NoVariant, kNotReported, NoGate,   kOwnOnly};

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
static_assert(RowsAgree(),
              "a 4 KiB-sector row keeps its reserve, erases by sector, is a USB row and sends "
              "256-byte blocks; a power-cycle row uses a COM port; blocks are of 256 or 128 "
              "bytes and every wait is at least 1 s");

constexpr bool IsVersionFamily(FamilyCheck family) {
  return RegistersOf(family) == FamilyRegisters::D1386ThenD1001 ||
         RegistersOf(family) == FamilyRegisters::D1001;
}

// A row of a family is one of its members, told apart by the register the family reads: a
// version for D1001, zero or not for D1148; a row of no family is no member.
constexpr bool VariantsFitTheirFamily() {
  for (const ModelFacts& row : kRows) {
    if ((row.family == NoFamily) != (row.variant == NoVariant)) return false;
    const bool versionVariant = row.variant == BelowV4 || row.variant == V4;
    if (row.family != NoFamily && versionVariant != IsVersionFamily(row.family)) return false;
  }
  return true;
}
static_assert(VariantsFitTheirFamily(), "a row's variant is one its family check tells apart");

// What the registers say names one row: each member of a family is one row, and every family
// check has both of its members.
constexpr bool EveryMemberIsOneRow() {
  for (const ModelFacts& row : kRows) {
    if (row.family == NoFamily) continue;
    int members = 0;
    int same = 0;
    for (const ModelFacts& other : kRows) {
      if (other.family != row.family) continue;
      ++members;
      if (other.variant == row.variant) ++same;
    }
    if (members != 2 || same != 1) return false;
  }
  return true;
}
static_assert(EveryMemberIsOneRow(), "each member of a family is exactly one row of two");

// The models of one ID code are told apart only by what the PLC says: they read the same
// registers, report the loader version alike and accept the same alternate code. The members
// of a family share their code, and the two MR5 families, which D1386 tells apart, share one.
constexpr bool OneCodeOneCheck() {
  for (const ModelFacts& row : kRows) {
    for (const ModelFacts& other : kRows) {
      const bool sameCode = row.id == other.id;
      if (sameCode && (RegistersOf(row.family) != RegistersOf(other.family) ||
                       row.reportsLoaderVersion != other.reportsLoaderVersion ||
                       row.alternateId != other.alternateId)) {
        return false;
      }
      const bool sameRead = row.family != NoFamily &&
                            (row.family == other.family ||
                             (RegistersOf(row.family) == FamilyRegisters::D1386ThenD1001 &&
                              RegistersOf(other.family) == FamilyRegisters::D1386ThenD1001));
      if (sameRead && !sameCode) return false;
    }
  }
  return true;
}
static_assert(OneCodeOneCheck(), "the rows of one ID code run one check");

// A row that reports its loader version is judged by it and by no family check; only such a
// row has a gate.
constexpr bool GatesOnReportedVersions() {
  for (const ModelFacts& row : kRows) {
    if (row.reportsLoaderVersion && row.family != NoFamily) return false;
    if (row.gate != NoGate && !row.reportsLoaderVersion) return false;
  }
  return true;
}
static_assert(GatesOnReportedVersions(),
              "a gate needs the loader version, which replaces the family check");

// A loader reached over USB is held to its full code alone: an alternate code is a COM model's.
// Nor may the alternate code be another row's own, or the row's own without bit 15.
constexpr bool AlternatesOnComModels() {
  for (const ModelFacts& row : kRows) {
    if (!row.alternateId) continue;
    if ((row.groups & kUsb) != 0) return false;
    for (IdMode mode : {IdMode::Application, IdMode::Loader}) {
      if (*row.alternateId == ReportedCode(row, mode)) return false;
    }
  }
  return true;
}
static_assert(AlternatesOnComModels(), "an alternate ID code is a COM model's, and not its own");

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

int FamilyMemberRow(FamilyCheck family, Variant variant) {
  if (family == FamilyCheck::NoFamily) return -1;
  for (int row = 0; row < kModelCount; ++row) {
    if (kRows[row].family == family && kRows[row].variant == variant) return row;
  }
  return -1;
}

std::string FamilyMemberNames(FamilyCheck family) {
  std::string names;
  for (const ModelFacts& row : kRows) {
    if (family == FamilyCheck::NoFamily || row.family != family) continue;
    if (!names.empty()) names += " or ";
    names += row.name;
  }
  return names;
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
