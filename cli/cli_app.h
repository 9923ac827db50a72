// One invocation of norvane-fwupdate-cli: the listings, or one update with the worker.
#pragma once

#include <span>
#include <string_view>

namespace norvane::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the worker ended with a failure message
inline constexpr int kExitUsage = 2;    // the command line cannot be carried out as given
// The run ended with the success message, but it (or the JSON result) could not be written to
// stdout; the outcome is told on stderr.
inline constexpr int kExitOutputLost = 3;
// An update stopped by a signal ends with 128 + the signal's number.

// Runs the program with the words after its name; returns the exit status.
int RunCli(std::span<const std::string_view> args);

}  // namespace norvane::cli
