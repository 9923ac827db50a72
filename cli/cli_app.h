// One invocation of norvane-fwupdate-cli: the listings, the history, or an update of one PLC
// or several.
#pragma once

#include <span>
#include <string_view>

namespace norvane::cli {

// Runs the program with the words after its name; returns the exit status (cli/exit_status.h).
int RunCli(std::span<const std::string_view> args);

}  // namespace norvane::cli
