#include "cli/trace_option.h"

namespace norvane::cli {

TraceOption::TraceOption(const std::optional<std::string>& path) {
  if (path) sink_ = trace::TraceSink::Open(*path, error_);
}

void TraceOption::Note(const std::string& text) {
  if (sink_) sink_->Note(text);
}

void TraceOption::Close(Console& console) {
  if (!sink_) return;
  const std::string problem = sink_->Close();
  // Nothing is returned, so this leaves the exit status unchanged.
  if (!problem.empty()) console.Err("Warning: " + problem);
}

}  // namespace norvane::cli
