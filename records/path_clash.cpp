#include "records/path_clash.h"

#include <utility>
#include <vector>

#include "records/history.h"

namespace norvane::records {

using text::IsThePort;
using text::SameFile;

std::string PathClash(const NamedFiles& files) {
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"image file", &files.image}, {"trace file", &files.trace}, {"history file", &files.history}};
  for (std::size_t i = 0; i < std::size(named); ++i) {
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      const auto& [whatA, a] = named[i];
      const auto& [whatB, b] = named[j];
      if (!a->has_value() || !b->has_value() || !SameFile(**a, **b)) continue;
      return "The " + std::string(whatA) + " " + **a + " and the " + whatB + " " + **b +
             " are one file: writing the one would destroy the other. Give each a file of its "
             "own.";
    }
  }
  if (files.port) {
    for (const auto& [what, path] : {named[1], named[2]}) {
      if (!path->has_value() || !IsThePort(**path, *files.port)) continue;
      return "The " + std::string(what) + " " + **path + " is the port " + *files.port +
             ": it would be written into the PLC's line. Give it a file of its own.";
    }
  }
  return {};
}

std::string DesktopPathClash(const std::optional<std::string>& trace,
                             const std::optional<std::string>& historyFile,
                             const std::optional<std::string>& port) {
  NamedFiles files{std::nullopt, trace, historyFile, port};
  if (!files.history) {
    const std::string usual = DefaultHistoryPath();
    if (!usual.empty()) files.history = usual;
  }
  if (std::string clash = PathClash(files); !clash.empty()) return clash;
  return files.history ? HistoryPlaceRefusal(*files.history) : std::string();
}

}  // namespace norvane::records
