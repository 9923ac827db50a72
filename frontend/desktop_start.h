// What both desktop programs check of their command line before the window opens, in one order,
// so that the same bad command line gets the same first refusal from either: the support
// options (--trace, --history-file), then the window's own options; then the files, checked
// against each other and the port before any is opened for writing; then the trace, opened.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/support_options.h"
#include "link/trace/trace_sink.h"

namespace norvane::frontend {

// The first refusal of the options: the support options', else the window's own
// (`windowError`, its parser's sentence); empty when both were given rightly.
std::string DesktopOptionsError(const SupportOptions& support, const std::string& windowError);

struct DesktopFiles {
  std::string error;                        // the first refusal; empty: the window may open
  std::unique_ptr<trace::TraceSink> trace;  // with --trace and no refusal: the trace, opened
};

// The files of a command line whose options were taken: two names for one file, or a file that
// is `port`, are refused first; then a trace that cannot be written.
DesktopFiles OpenDesktopFiles(const SupportOptions& support,
                              const std::optional<std::string>& port);

}  // namespace norvane::frontend
