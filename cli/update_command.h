// The update of the command line: one PLC, or every PLC that --port names at once.
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/run_plan.h"

namespace norvane::cli {

// Checks the options, runs the update and reports it; returns the exit status. `outcome`
// receives the outcome in words, for stderr should stdout not take it (empty when the outcome
// is on stderr already, and after a run of several).
int RunUpdate(Console& console, const CliOptions& options, std::string& outcome);

// The SHA-256 of the image the plan would write: the --image file's bytes, or the embedded one.
std::string ImageSha256Of(const RunPlan& plan, const CliOptions& options);

// An update whose image the pin (--expect-sha256) refuses ends with it, before any port is
// opened: the refusal is its final line, and its result object with --json. Returns the status.
int RefuseImage(Console& console, bool json, const std::string& refusal);

}  // namespace norvane::cli
