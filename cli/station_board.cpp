#include "cli/station_board.h"

#include <algorithm>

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
constexpr std::size_t kFixedWidth =
    2 + kStateWidth + 2 + kPhaseWidth + 2 + kPercentWidth + 2 + kElapsedWidth + 2 +
    kRetriesWidth + 2;
// The room the last result keeps before a long slot name is shortened for it.
constexpr std::size_t kResultRoom = 12;
constexpr std::size_t kNarrowestSlot = 8;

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
  if (rows.size() > most) {
    std::stable_partition(rows.begin(), rows.end(),
                          [](const BoardRow& row) { return frontend::WaitsForOperator(row.state); });
  }
  const std::size_t shown = rows.size() <= most ? rows.size() : most - 1;
  std::vector<std::string> slots;
  std::size_t longest = 4;  // "SLOT"
  for (std::size_t i = 0; i < shown; ++i) {
    slots.push_back(text::TerminalText(rows[i].slot));
    longest = std::max(longest, slots.back().size());
  }
  const std::size_t fixed = kFixedWidth + kResultRoom;
  const std::size_t room = width > fixed ? width - fixed : 0;
  const std::size_t slotWidth = std::max(std::min(longest, room), kNarrowestSlot);

  std::vector<std::string> lines;
  lines.push_back(Fit(Row("SLOT", slotWidth, "STATE", "PHASE", "%", "ELAPSED", "RETRIES",
                          "LAST RESULT"),
                      width));
  for (std::size_t i = 0; i < shown; ++i) {
    const BoardRow& row = rows[i];
    const std::string result =
        row.lastResult.empty() ? "-" : text::TerminalText(row.lastResult);
    const std::string word(BoardWord(row.state));
    std::string line;
    if (const auto& u = row.update) {
      line = Row(slots[i], slotWidth, word, std::string(PhaseName(u->phase)),
                 std::to_string(std::clamp(u->progress, 0, 100)) + " %",
                 std::to_string(u->elapsed) + " s",
                 std::to_string(u->errCounter) + " / " + std::to_string(u->totalErrCounter),
                 result);
    } else {
      line = Row(slots[i], slotWidth, word, "-", "-", "-", "-", result);
    }
    lines.push_back(Fit(std::move(line), width));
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
