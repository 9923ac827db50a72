// A command line that cannot be carried out as given: the sentence on stderr, with --json also
// a result object on stdout.
#pragma once

#include <string>

#include "cli/console.h"

namespace norvane::cli {

// Reports `sentence` as the usage error; returns its exit status.
int UsageError(Console& console, bool json, const std::string& sentence);

}  // namespace norvane::cli
