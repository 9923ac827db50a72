// The present COM ports, found by the friendly names of all present devices.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane {

// The port-list entries of every present device whose friendly name names a COM port, in the
// platform's device order. Nothing when the platform cannot produce the device set.
std::optional<std::vector<std::string>> ComPortEntriesFromFriendlyNames();

}  // namespace norvane
