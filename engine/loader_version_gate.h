// The loader-version gate: the AIO models whose loader is too old cannot take an update. Both
// passes run it on BT_fu_version, for the rows that report the loader version
// (ModelFacts::reportsLoaderVersion); the row's gate column says what it must be.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model_catalogue.h"

namespace norvane {

// The failure message for loader version `version` (major in the high, minor in the low
// nibble) under `gate`, or nothing when the gate passes. NoGate always passes.
std::optional<std::string_view> LoaderVersionGate(LoaderGate gate, std::uint8_t version);

}  // namespace norvane
