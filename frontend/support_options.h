// The two options every desktop program takes besides its own: --trace FILE (everything that
// crosses the link, for support) and --history-file FILE (where the update records go). They
// are taken out of the command line first; what is left goes to the program's own parser.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane::frontend {

struct SupportOptions {
  std::optional<std::string> trace;
  std::optional<std::string> historyFile;
  std::vector<std::string> rest;  // the other arguments, in order
  std::string error;              // a sentence when one of the two is given wrongly
};

// Reads "--trace FILE", "--trace=FILE", "--history-file FILE" and "--history-file=FILE".
SupportOptions TakeSupportOptions(const std::vector<std::string>& arguments);

// The usage lines of the two options.
std::string SupportUsage();

}  // namespace norvane::frontend
