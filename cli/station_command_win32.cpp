#include "cli/station_command.h"

#include "cli/usage_error.h"

namespace norvane::cli {

// Device-change notifications could serve it here, but nothing tests them under Wine yet.
int RunStationCommand(Console& console, const CliOptions& options) {
  return UsageError(console, options.json,
                    "The option --station runs on Linux only for now; on Windows update each "
                    "PLC with its own run (--port for several at once).");
}

}  // namespace norvane::cli
