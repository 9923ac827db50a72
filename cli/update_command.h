// The update of the command line: one PLC, or every PLC that --port names at once.
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"

namespace norvane::cli {

// Checks the options, runs the update and reports it; returns the exit status. `outcome`
// receives the outcome in words, for stderr should stdout not take it (empty when the outcome
// is on stderr already, and after a run of several).
int RunUpdate(Console& console, const CliOptions& options, std::string& outcome);

}  // namespace norvane::cli
