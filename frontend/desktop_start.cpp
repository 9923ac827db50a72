#include "frontend/desktop_start.h"

#include "records/path_clash.h"

namespace norvane::frontend {

std::string DesktopOptionsError(const SupportOptions& support, const std::string& windowError) {
  return support.error.empty() ? windowError : support.error;
}

DesktopFiles OpenDesktopFiles(const SupportOptions& support,
                              const std::optional<std::string>& port) {
  DesktopFiles files;
  files.error = records::DesktopPathClash(support.trace, support.historyFile, port);
  if (files.error.empty() && support.trace) {
    files.trace = trace::TraceSink::Open(*support.trace, files.error);
  }
  return files;
}

}  // namespace norvane::frontend
