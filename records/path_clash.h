// The files an update is told to use, checked against each other before any of them is opened
// for writing: a trace that names the history (or the image) would overwrite it, a history that
// names the image would append to it (and the next update would send the altered image), and a
// trace or history that names the port would write into the PLC's line.
#pragma once

#include <optional>
#include <string>

#include "text/same_file.h"

namespace norvane::records {

struct NamedFiles {
  std::optional<std::string> image;    // --image
  std::optional<std::string> trace;    // --trace
  std::optional<std::string> history;  // --history-file, or the usual history
  std::optional<std::string> port;     // the port as named (a device path or a port name)
};

// A sentence for the first two of them that are one file, or for a trace or history that is
// the port; empty when each is a file of its own.
std::string PathClash(const NamedFiles& files);

// The desktop programs' check, before their trace is opened: the trace, the history (the one
// --history-file names, or the usual one) and the port named on their command line; then the
// history's place (HistoryPlaceRefusal: a folder, a pipe, a device, a link).
std::string DesktopPathClash(const std::optional<std::string>& trace,
                             const std::optional<std::string>& historyFile,
                             const std::optional<std::string>& port);

}  // namespace norvane::records
