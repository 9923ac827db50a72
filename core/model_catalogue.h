// The fixed catalogue of the 32 PLC models this program knows: one row per model with every fact
// the size check, the passes and the protocol operations ask of it, and the four named groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// One model. The row index in the catalogue is its identity; names are unique, ID codes are not.
struct ModelFacts {
  char name[kModelNameField];
  std::uint16_t id;
  unsigned groups;            // a bit per ModelGroup, see GroupBit
  SizeClass size;
  EraseClass erase;
  std::uint16_t blockSize;    // data bytes per transfer block: 256 or 128
  std::uint32_t reserve;      // the image's last bytes, neither erased nor sent
  std::uint8_t reconnectWait; // seconds between the accepted erase request and the next pass
};

constexpr unsigned GroupBit(ModelGroup group) { return 1u << static_cast<unsigned>(group); }

inline bool InGroup(const ModelFacts& facts, ModelGroup group) {
  return (facts.groups & GroupBit(group)) != 0;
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

// True when `name` equals one of `names`; the loader-version gate uses it for its model lists.
bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names);

// The 32 names in the model list's order: plain byte order, the same on every platform.
std::vector<std::string> SortedModelNames();

// The model part of an image build name: the text before its first underscore, or the empty
// text when the name has no underscore.
std::string ModelFromBuildName(std::string_view buildName);

}  // namespace norvane
