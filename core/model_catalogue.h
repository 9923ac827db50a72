// The fixed catalogue of the 32 PLC models this program knows: one row per model with every fact
// the size check, the passes and the protocol operations ask of it, and the four named groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr int kModelCount = 32;
inline constexpr int kModelNameField = 15;  // 14 characters and a terminating NUL

enum class ModelGroup { UsbModels, AioModels, Sector4kModels, PowerCycleModels };

// The largest image each model accepts; the classes are named after their message's product.
enum class SizeClass { Max128kx4, Max128kx7, Max4k, Max40k, Max2028k, Max2kx240 };

// How the loader counts its "ERASE" steps for an image of L bytes.
enum class EraseClass {
  Blocks128k,  // floor(L / 131072) + 1
  Blocks16k,   // floor(L / 16384) + 1
  Sectors4k,   // ceil((L - reserve) / 4096)
  Rounded2k,   // ceil(L / 2048)
  Fixed4,      // 4, whatever L is
  Blocks2k,    // floor(L / 2048) + 1
};

inline constexpr std::size_t kLargestBlockSize = 256;

// The application-mode check that tells apart the models of one ID code by reading a register
// of the PLC, named after the family of models it compares; a row's family is the one it is a
// member of.
enum class FamilyCheck : std::uint8_t {
  NoFamily,
  Mr5R,    // D1386 names the MR5-R family (16696 or 16695) or the MR5-KW5 family (any other
  Mr5Kw5,  // value); D1001 then the version within the family named
  Gb,      // D1148: not 0 is 58GB5, 0 is 12GB5
  Hu,      // D1148: not 0 is 46HU, 0 is 12HU
  Ph,      // D1001: the version
  QitMr5,  // D1001: the version
};

// The registers a family check reads, in their order.
enum class FamilyRegisters { None, D1386ThenD1001, D1001, D1148 };

constexpr FamilyRegisters RegistersOf(FamilyCheck family) {
  switch (family) {
    case FamilyCheck::NoFamily: return FamilyRegisters::None;
    case FamilyCheck::Mr5R:
    case FamilyCheck::Mr5Kw5: return FamilyRegisters::D1386ThenD1001;
    case FamilyCheck::Gb:
    case FamilyCheck::Hu: return FamilyRegisters::D1148;
    case FamilyCheck::Ph:
    case FamilyCheck::QitMr5: return FamilyRegisters::D1001;
  }
  return FamilyRegisters::None;
}

// Which member of its family a row is, as the register of the family check tells it.
enum class Variant : std::uint8_t {
  NoVariant,  // the row is of no family
  BelowV4,    // D1001 holds version 2 or 3 (bits 4 to 7 below 4)
  V4,         // D1001 holds version 4 or later
  D1148Zero,  // D1148 is 0
  D1148Set,   // D1148 is not 0
};

// The gate on the loader version, for the rows whose image an older loader cannot take.
enum class LoaderGate : std::uint8_t {
  NoGate,   // the version is kept but never judged
  FromV10,  // passes from V1.0 (0x10) on; V0.9 has a message of its own
  FromV12,  // passes from V1.2 (0x12) on; V1.0 has a message of its own
};

// The mode the PLC answers the "ID" request in: its running firmware or its loader.
enum class IdMode { Application, Loader };

// One model. The row index in the catalogue is its identity; names are unique, ID codes are not.
struct ModelFacts {
  char name[kModelNameField];
  std::uint16_t id;
  unsigned groups;  // a bit per ModelGroup, see GroupBit
  SizeClass size;
  EraseClass erase;
  std::uint16_t blockSize;     // data bytes per transfer block: 256 or 128
  std::uint32_t reserve;       // the image's last bytes, neither erased nor sent
  std::uint8_t reconnectWait;  // seconds between the accepted erase request and the next pass
  FamilyCheck family;          // the application-mode check after the ID
  Variant variant;             // the member of that family this row is
  bool reportsLoaderVersion;   // firmware and loader report the loader version, read in both
                               // modes in place of a family check
  LoaderGate gate;             // what that version must be
  // A second ID code the PLC may answer with, in both modes, besides its own.
  std::optional<std::uint16_t> alternateId;
};

constexpr unsigned GroupBit(ModelGroup group) { return 1u << static_cast<unsigned>(group); }

constexpr bool InGroup(const ModelFacts& facts, ModelGroup group) {
  return (facts.groups & GroupBit(group)) != 0;
}

// The ID code a PLC of this row reports in `mode`: its own code, except that a loader reached
// over a COM port reports it without bit 15.
constexpr std::uint16_t ReportedCode(const ModelFacts& facts, IdMode mode) {
  const bool fullCode = mode == IdMode::Application || InGroup(facts, ModelGroup::UsbModels);
  return fullCode ? facts.id : static_cast<std::uint16_t>(facts.id & 0x7FFF);
}

// Whether the ID code `id`, answered in `mode`, is that of a PLC of this row: the code the row
// reports in that mode, or its alternate code.
constexpr bool IdMatches(const ModelFacts& facts, IdMode mode, std::uint16_t id) {
  return id == ReportedCode(facts, mode) || (facts.alternateId && id == *facts.alternateId);
}

// The catalogue's name and ID code columns as tables of their own, row for row.
extern const char (&plcList)[kModelCount][kModelNameField];
extern const std::uint16_t (&plcID)[kModelCount];

// Row of the model with exactly this name, or -1.
int FindModelRow(std::string_view name);

// The facts of a row (0 to 31); any other row reads as a model outside the catalogue: the empty
// name, a member of no group, judged and sent as the models that no class names.
const ModelFacts& ModelRowFacts(int row);

// The facts of the model with exactly this name, those of a model outside the catalogue for any
// other name.
const ModelFacts& FactsOf(std::string_view name);

// True when `name` is one of the group's member names (exact comparison).
bool IsInGroup(std::string_view name, ModelGroup group);

// The row that is the member `variant` of `family`, or -1.
int FamilyMemberRow(FamilyCheck family, Variant variant);

// The names of the rows of `family` in row order, joined with " or ".
std::string FamilyMemberNames(FamilyCheck family);

// The 32 names in the model list's order: plain byte order, the same on every platform.
std::vector<std::string> SortedModelNames();

// The model part of an image build name: the text before its first underscore, or the empty
// text when the name has no underscore.
std::string ModelFromBuildName(std::string_view buildName);

}  // namespace norvane
