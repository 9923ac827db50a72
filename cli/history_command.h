// The command line's part of the history (records/history.h): where it is, --history as a
// table or as stored, and the record of a run that ended, with a warning on stderr when it could
// not be kept (the run's result stays what it was).
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "records/path_clash.h"

namespace norvane::cli {

// --history-file when given, otherwise the per-user history.
std::string HistoryPathOf(const CliOptions& options);

// The files a run with `options` uses, with `port` (none: the USB device search), for the
// check that no two of them are one file.
records::NamedFiles NamedFilesOf(const CliOptions& options, std::optional<std::string> port);

// --history: the records as a table, newest last; with --json the lines as stored. Returns the
// exit status: 1 when the history cannot be read.
int ShowHistory(Console& console, const CliOptions& options);

// The warning for a record that could not be kept.
std::string HistoryWarning(const std::string& why);

}  // namespace norvane::cli
