// The loader-version gate: the AIO models whose loader is too old cannot take an update. Both
// passes run it on BT_fu_version.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvane {

// True for the ID codes whose firmware and loader report the loader version: BT700, BT600,
// BT600-AIO, BT600-TO-BT700, MR6-KW6, KW6-AIO, MR6-KOMPLET, FYP-Z, BT500, JG6PH6, PH6-AIO.
bool ReportsLoaderVersion(std::uint16_t idCode);

// The failure message for `model` with loader version `version` (major in the high, minor in
// the low nibble), or nothing when the gate passes. Models without a gate always pass.
std::optional<std::string_view> LoaderVersionGate(std::string_view model, std::uint8_t version);

}  // namespace norvane
