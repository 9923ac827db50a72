#include "cli/history_command.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/cli_app.h"
#include "records/history.h"

namespace norvane::cli {

namespace {

std::string Fit(std::string text, std::size_t width) {
  if (text.size() > width) text = text.substr(0, width - 1) + "~";
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string HistoryPathOf(const CliOptions& options) {
  return options.historyFile ? *options.historyFile : records::DefaultHistoryPath();
}

std::string HistoryWarning(const std::string& why) {
  return "Warning: this update is not in the history: " + why;
}

int ShowHistory(Console& console, const CliOptions& options) {
  const std::string path = HistoryPathOf(options);
  const records::HistoryContents contents = records::ReadHistory(path);
  if (!contents.error.empty() && contents.lines.empty()) {
    console.Err(contents.error);
    return kExitFailure;
  }
  if (options.json) {
    for (const std::string& line : contents.lines) console.Out(line);
  } else {
    if (contents.lines.empty()) console.Err("The history " + path + " holds no update yet.");
    else {
      console.Out(Fit("END (UTC)", 21) + Fit("RESULT", 12) + Fit("PORT", 16) + Fit("MODEL", 15) +
                  Fit("SECONDS", 8) + Fit("RETRIES", 8) + Fit("IMAGE SHA-256", 14) + "MESSAGE");
    }
    int unreadable = 0;
    for (const std::string& line : contents.lines) {
      const std::optional<records::HistoryRecord> r = records::ParseHistoryLine(line);
      if (!r) {
        ++unreadable;
        continue;
      }
      char seconds[16];
      std::snprintf(seconds, sizeof seconds, "%.0f", r->elapsedSeconds);
      console.Out(Fit(r->end, 21) + Fit(r->Interrupted() ? "INTERRUPTED" : r->success ? "success" : "FAILED", 12) +
                  Fit(r->port, 16) + Fit(r->model, 15) + Fit(seconds, 8) +
                  Fit(std::to_string(r->retries), 8) + Fit(r->imageSha256.substr(0, 12), 14) +
                  r->message);
    }
    if (unreadable > 0) {
      console.Err(std::to_string(unreadable) + " line(s) of " + path +
                  " are no update record and were left out.");
    }
  }
  if (!contents.error.empty()) console.Err(contents.error);
  return contents.error.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace norvane::cli
