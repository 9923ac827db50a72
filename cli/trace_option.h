// --trace FILE: everything that crossed the link, written to FILE (link/trace/). The file is
// opened before anything is sent; one that cannot be written is a usage error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/console.h"
#include "link/trace/trace_sink.h"

namespace norvane::cli {

class TraceOption {
 public:
  // Opens the trace when `path` is given; Error() then says why it could not be.
  explicit TraceOption(const std::optional<std::string>& path);
  const std::string& Error() const { return error_; }

  // The trace for the update's links (frontend/update_context.h); null when it is off.
  trace::TraceSink* Sink() { return sink_.get(); }
  // Notes a line (the final message) in the trace, when it is on.
  void Note(const std::string& text);
  // Closes the trace; a trace that is incomplete (a full disk) is said on stderr.
  void Close(Console& console);

 private:
  std::unique_ptr<trace::TraceSink> sink_;
  std::string error_;
};

}  // namespace norvane::cli
