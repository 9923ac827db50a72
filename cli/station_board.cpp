#include "cli/station_board.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/terminal_text.h"

namespace norvane::cli {

namespace {

// The columns after the slot's: the state, the phase, the progress, the elapsed time and the
// retries, each with the two spaces before it, and the two before the last result.
constexpr std::size_t kStateWidth = 9;
constexpr std::size_t kPhaseWidth = 11;
constexpr std::size_t kPercentWidth = 5;
constexpr std::size_t kElapsedWidth = 7;
constexpr std::size_t kRetriesWidth = 7;
constexpr std::size_t kFixedWidth = 2 + kStateWidth + 2 + kPhaseWidth + 2 + kPercentWidth + 2 +
                                    kElapsedWidth + 2 + kRetriesWidth + 2;
// The room the last result keeps before a long slot name is shortened for it.
constexpr std::size_t kResultRoom = 12;
constexpr std::size_t kNarrowestSlot = 8;
// A result too long for its row's end goes on lines of its own below the row, indented, at
// most three of them; the row's column then says so.
constexpr std::size_t kResultIndent = 4;
constexpr std::size_t kMostResultLines = 3;
constexpr char kResultBelow[] = "(below)";

std::string Left(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string Right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The slot's name in `width` columns: a longer one keeps its end behind "...".
std::string SlotColumn(const std::string& slot, std::size_t width) {
  if (slot.size() <= width) return Left(slot, width);
  std::size_t from = slot.size() - (width - 3);
  while (from < slot.size() && Continues(slot[from])) ++from;  // never inside a character
  return Left("..." + slot.substr(from), width);
}

// `line` cut to `width` bytes, never inside a character.
std::string Fit(std::string line, std::size_t width) {
  if (line.size() <= width) return line;
  std::size_t cut = width;
  while (cut > 0 && Continues(line[cut])) --cut;
  line.resize(cut);
  return line;
}

// `text` in lines of at most `width` bytes, broken after a blank where one is, never inside a
// character; at most `most` lines, the last one cut.
std::vector<std::string> Wrap(const std::string& text, std::size_t width, std::size_t most) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && lines.size() < most) {
    std::string rest = text.substr(at);
    if (rest.size() <= width || lines.size() + 1 == most) {
      lines.push_back(Fit(std::move(rest), width));
      break;
    }
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) {
      cut = Fit(rest, width).size();
      lines.push_back(rest.substr(0, cut));
      at += cut;
    } else {
      lines.push_back(rest.substr(0, cut));
      at += cut + 1;
    }
  }
  return lines;
}

std::string Row(const std::string& slot, std::size_t slotWidth, const std::string& state,
                const std::string& phase, const std::string& percent, const std::string& elapsed,
                const std::string& retries, const std::string& result) {
  return SlotColumn(slot, slotWidth) + "  " + Left(state, kStateWidth) + "  " +
         Left(phase, kPhaseWidth) + "  " + Right(percent, kPercentWidth) + "  " +
         Right(elapsed, kElapsedWidth) + "  " + Right(retries, kRetriesWidth) + "  " + result;
}

}  // namespace

std::string_view BoardWord(frontend::SlotState state) {
  using S = frontend::SlotState;
  switch (state) {
    case S::Empty: return "ready";
    case S::Holding: return "ignored";  // the station has started its last update
    case S::Updating: return "updating";
    case S::Replug: return "REPLUG";  // the operator's turn: unplug, plug back
    case S::PlugBack: return "plug back";
    case S::Lost:
    case S::LostHeld: return "lost";
    case S::TimedOut:
    case S::TimedOutHeld: return "timed out";
    case S::Done: return "UNPLUG";  // the operator's turn: take the PLC away
  }
  return "";
}

namespace {

std::string LastResult(const OperatorMessage& final) {
  if (final.kind == MessageKind::Success) return "SUCCESSFUL";
  return "FAILED: " + final.text;
}

}  // namespace

std::vector<std::string> BoardLines(const std::vector<BoardRow>& all, int columns, int height) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns - 1, 1));
  // The header, the slots that fit, and the count of the others when some do not: the slots
  // that wait for the operator first then.
  const std::size_t most = static_cast<std::size_t>(std::max(height, 2)) - 1;
  std::vector<BoardRow> rows = all;
  std::vector<std::string> slots;
  std::size_t longest = 4;  // "SLOT"
  for (const BoardRow& row : rows) {
    slots.push_back(text::TerminalText(row.slot));
    longest = std::max(longest, slots.back().size());
  }
  const std::size_t fixed = kFixedWidth + kResultRoom;
  const std::size_t room = width > fixed ? width - fixed : 0;
  const std::size_t slotWidth = std::max(std::min(longest, room), kNarrowestSlot);

  // Each slot's lines: its row, and a result too long for the row's end on lines of its own
  // below it ("FAILED: NO R" tells the operator nothing).
  std::vector<std::vector<std::string>> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BoardRow& row = rows[i];
    const std::string result = row.lastResult.empty() ? "-" : text::TerminalText(row.lastResult);
    const std::string word(BoardWord(row.state));
    const auto rowWith = [&](const std::string& last) {
      if (const auto& u = row.update) {
        return Row(slots[i], slotWidth, word, std::string(PhaseName(u->phase)),
                   std::to_string(std::clamp(u->progress, 0, 100)) + " %",
                   std::to_string(u->elapsed) + " s",
                   std::to_string(u->errCounter) + " / " + std::to_string(u->totalErrCounter),
                   last);
      }
      return Row(slots[i], slotWidth, word, "-", "-", "-", "-", last);
    };
    std::string line = rowWith(result);
    std::string bare = rowWith("");
    if (line.size() <= width || bare.size() > width) {  // it fits, or no room for a result
      groups.push_back({Fit(std::move(line), width)});
      continue;
    }
    std::string head = bare + kResultBelow;
    if (head.size() > width) {
      head = std::move(bare);
      head.erase(head.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> group{std::move(head)};
    for (std::string& part : Wrap(result, width - kResultIndent, kMostResultLines)) {
      group.push_back(std::string(kResultIndent, ' ') + part);
    }
    groups.push_back(std::move(group));
  }

  std::vector<std::string> lines;
  lines.push_back(Fit(
      Row("SLOT", slotWidth, "STATE", "PHASE", "%", "ELAPSED", "RETRIES", "LAST RESULT"), width));
  std::size_t total = 0;
  for (const auto& group : groups) total += group.size();
  if (total > most) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_partition(order.begin(), order.end(), [&rows](std::size_t i) {
      return frontend::WaitsForOperator(rows[i].state);
    });
    std::vector<std::vector<std::string>> sorted;
    for (const std::size_t i : order) sorted.push_back(std::move(groups[i]));
    groups = std::move(sorted);
  }
  // The groups that fit whole, a line kept for the count of those left out when some are.
  const std::size_t budget = total <= most ? most : most - 1;
  std::size_t shown = 0;
  for (std::size_t used = 0; shown < groups.size(); ++shown) {
    if (used + groups[shown].size() > budget) break;
    used += groups[shown].size();
    lines.insert(lines.end(), groups[shown].begin(), groups[shown].end());
  }
  if (shown < rows.size()) {
    lines.push_back(Fit("... and " + std::to_string(rows.size() - shown) +
                            " more slots, not shown: the terminal has no room for them",
                        width));
  }
  return lines;
}

std::vector<std::string> StationBoardLines(const std::vector<frontend::SlotView>& slots,
                                           const TerminalSize& size) {
  std::vector<BoardRow> rows;
  for (const frontend::SlotView& slot : slots) {
    BoardRow row{slot.slot, slot.state, std::nullopt, {}};
    if (const auto& p = slot.panel) {
      row.update = StatusSample{p->phase, p->progress, p->errCounter, p->totalErrCounter,
                                p->elapsed};
    }
    if (slot.lastResult) row.lastResult = LastResult(*slot.lastResult);
    rows.push_back(std::move(row));
  }
  return BoardLines(rows, size.columns, size.rows - 2);
}

}  // namespace norvane::cli
