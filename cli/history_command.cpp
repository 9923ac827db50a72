#include "cli/history_command.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/exit_status.h"
#include "cli/terminal.h"
#include "records/history.h"
#include "records/history_reader.h"
#include "text/terminal_text.h"

namespace norvane::cli {

namespace {

using text::TerminalText;

// The PORT column holds the whole port up to this width; a longer one (a by-path name) keeps
// its end, where the names of two ports on one hub differ.
constexpr std::size_t kWidestPort = 40;

// On a terminal: the PORT column's most, and the indent of the message's line under its row.
constexpr std::size_t kNarrowPort = 16;
constexpr std::size_t kMessageIndent = 4;

// `line` cut to `width` bytes, never inside a character, a "~" at the cut.
std::string CutTo(std::string line, std::size_t width) {
  if (line.size() <= width) return line;
  std::size_t cut = width - 1;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  line.resize(cut);
  return line + "~";
}

// `text` in a column of `width` characters (a blank after it), its start kept.
std::string Fit(std::string text, std::size_t width) {
  if (text.size() >= width) text = text.substr(0, width - 2) + "~";
  text.resize(width, ' ');
  return text;
}

// `text` in a column of `width` characters (a blank after it), its end kept.
std::string FitEnd(std::string text, std::size_t width) {
  if (text.size() >= width) text = "~" + text.substr(text.size() - (width - 2));
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string HistoryPathOf(const CliOptions& options) {
  return options.historyFile ? *options.historyFile : records::DefaultHistoryPath();
}

records::NamedFiles NamedFilesOf(const CliOptions& options, std::optional<std::string> port) {
  records::NamedFiles files{options.imagePath, options.trace, std::nullopt, std::move(port)};
  const std::string history = HistoryPathOf(options);
  if (!history.empty()) files.history = history;
  return files;
}

std::string HistoryWarning(const std::string& why) {
  return "Warning: this update is not in the history: " + why;
}

int ShowHistory(Console& console, const CliOptions& options) {
  const std::string path = HistoryPathOf(options);
  // Read from the end in bounded memory: one record at a time, twice for the table (once for
  // the width of its PORT column, once to print it), whatever the size of the history.
  records::HistoryReader history(path);
  if (!history.Error().empty()) {
    console.Err(history.Error());
    return kExitFailure;
  }
  std::uint64_t lines = 0;
  std::uint64_t shown = 0;
  std::uint64_t unreadable = 0;
  std::size_t portWidth = 5;
  bool read = history.EachLine([&](std::string_view line) {
    ++lines;
    const std::optional<records::HistoryRecord> r = records::ParseHistoryLine(line);
    if (!r) {
      ++unreadable;
      return;
    }
    ++shown;
    if (options.json) {
      // Each record as this version writes it: valid JSON, the keys of today whatever the line
      // was stored with.
      std::string stored = records::HistoryLine(*r);
      stored.pop_back();
      console.Out(stored);
    } else {
      portWidth = std::max(portWidth, TerminalText(r->port).size() + 1);
    }
  });
  const std::uint64_t tooLong = history.TooLong();
  if (read && !options.json && shown == 0) {
    console.Err("The history " + path + " holds no update yet.");
  } else if (read && !options.json) {
    // On a terminal the whole row (169 columns with a by-path port) would wrap to three lines
    // on 80: there each message goes on a line of its own under its row, cut to the terminal,
    // and the image's SHA-256 (in --wide and --json) is left out. Written to a file or a pipe,
    // or with --wide, the table keeps a line a record with every column.
    const bool narrow = !options.wide && IsTerminal(stdout);
    const std::size_t width = static_cast<std::size_t>(std::max(TerminalColumns() - 1, 20));
    portWidth = std::min(portWidth, narrow ? kNarrowPort : kWidestPort);
    console.Out(Fit("END (UTC)", 21) + Fit("RESULT", 12) + Fit("PORT", portWidth) +
                Fit("MODEL", 15) + Fit("SECONDS", 8) +
                (narrow ? std::string("RETRIES")
                        : Fit("RETRIES", 8) + Fit("IMAGE SHA-256", 14) + "MESSAGE"));
    read = history.EachLine([&](std::string_view line) {
      const std::optional<records::HistoryRecord> r = records::ParseHistoryLine(line);
      if (!r) return;
      char seconds[16];
      std::snprintf(seconds, sizeof seconds, "%.0f", r->elapsedSeconds);
      // Every text of the record is shown escaped before it is fitted, so that its width is
      // the width on the screen.
      const char* result = r->Interrupted() ? "INTERRUPTED" : r->success ? "success" : "FAILED";
      const std::string row = Fit(TerminalText(r->end), 21) + Fit(result, 12) +
                              FitEnd(TerminalText(r->port), portWidth) +
                              Fit(TerminalText(r->model), 15) + Fit(seconds, 8);
      if (narrow) {
        console.Out(row + std::to_string(r->retries));
        console.Out(CutTo(std::string(kMessageIndent, ' ') + TerminalText(r->message), width));
      } else {
        console.Out(row + Fit(std::to_string(r->retries), 8) +
                    Fit(TerminalText(r->imageSha256.substr(0, 12)), 14) + TerminalText(r->message));
      }
    });
  }
  if (history.OlderLeftOut() > 0) {
    console.Err("The history " + path + " is larger than " +
                std::to_string(records::kMostHistoryBytes >> 20) + " MiB: its newest " +
                std::to_string(lines + tooLong) + " line(s) are shown, " +
                std::to_string(history.OlderLeftOut()) + " older line(s) were left out.");
  }
  if (unreadable + tooLong > 0) {
    console.Err(std::to_string(unreadable + tooLong) + " line(s) of " + path +
                " are no update record and were left out.");
  }
  if (!read) console.Err(history.Error());
  return read ? kExitSuccess : kExitFailure;
}

}  // namespace norvane::cli
