// The fixed catalogue of the 32 PLC models this program knows, and the four named model groups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr int kModelCount = 32;
inline constexpr int kModelNameField = 15;  // 14 characters and a terminating NUL

// Row index is the model's identity; names are unique, ID codes are not.
extern const char plcList[kModelCount][kModelNameField];
extern const std::uint16_t plcID[kModelCount];

enum class ModelGroup { UsbModels, AioModels, Sector4kModels, PowerCycleModels };

// Row of the model with exactly this name, or -1.
int FindModelRow(std::string_view name);

// True when `name` is one of the group's member names (exact comparison).
bool IsInGroup(std::string_view name, ModelGroup group);

// True when `name` equals one of `names`; the operations use it for the model lists that only
// they need (size classes, erase classes, block classes).
bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names);

// The 32 names in the model list's order: plain byte order, the same on every platform.
std::vector<std::string> SortedModelNames();

// The model part of an image build name: the text before its first underscore, or the empty
// text when the name has no underscore.
std::string ModelFromBuildName(std::string_view buildName);

}  // namespace norvane
