// Several PLCs in one run: every --port is updated at the same time, each by its own worker
// thread with its own shared state, link, clock and image cursor; only the read-only image is
// common to them. One console shows them all (a live line per PLC on a terminal, lines headed
// by the port otherwise, JSON objects that carry the port), one prompt at a time.
#pragma once

#include <functional>
#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"

namespace norvane::cli {

// Runs the update on every port of `options.ports` (two or more) and returns the exit status:
// 0 when every PLC succeeded, 1 when any failed, 128 + the signal when one stopped the run.
// `usage` reports a usage error (its sentence) and returns its status.
int RunParallel(Console& console, const CliOptions& options,
                const std::function<int(const std::string&)>& usage);

// Whether two --port names stand for the same device: the same text, the same path once a
// port-list name is read as /dev/NAME, or (where both exist) the same device number.
bool SameDevice(const std::string& a, const std::string& b);

}  // namespace norvane::cli
