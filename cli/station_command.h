// norvane-fwupdate-cli --station: the options checked, the station served until it is stopped,
// its summary and exit status. Linux only for now; elsewhere a clear refusal.
#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"

namespace norvane::cli {

int RunStationCommand(Console& console, const CliOptions& options);

}  // namespace norvane::cli
