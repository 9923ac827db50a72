// The exit statuses of norvane-fwupdate-cli.
#pragma once

namespace norvane::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the worker ended with a failure message
inline constexpr int kExitUsage = 2;    // the command line cannot be carried out as given
// The run ended with the success message, but it (or the JSON result) could not be written to
// stdout; the outcome is told on stderr.
inline constexpr int kExitOutputLost = 3;
// An update stopped by a signal ends with 128 + the signal's number.
inline constexpr int ExitStatusForSignal(int signal) { return 128 + signal; }

}  // namespace norvane::cli
