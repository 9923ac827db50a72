// The live block a labelled run keeps below its other lines on a terminal, and the station's
// board drawn in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/station_board.h"
#include "frontend/station_slots.h"
#include "tests/cli/terminal_screen.h"

namespace norvane::testing {
namespace {

using Lines = std::vector<std::string>;

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, file)) text.append(buf, n);
  return text;
}

// stdout and stderr on one terminal, as at the bench: each step's screen is what it shows.
TEST(LiveBlock, StaysBelowEveryOtherLineAndGoesWholeWhenCleared) {
  std::FILE* screen = std::tmpfile();
  ASSERT_NE(screen, nullptr);
  cli::Console console(screen, screen);
  // clang-format off
  struct Step {
    const char* name;
    void (*act)(cli::Console&);
    Lines shown;
  } steps[] = {
      {"a block", [](cli::Console& c) { c.LiveBlock({"slot 1", "slot 2"}, 80); },
       {"slot 1", "slot 2"}},
      {"a line on stderr goes above it",
       [](cli::Console& c) { c.Err("slot 2: plugged in"); },
       {"slot 2: plugged in", "slot 1", "slot 2"}},
      {"a line on stdout too", [](cli::Console& c) { c.Out("slot 1: done"); },
       {"slot 2: plugged in", "slot 1: done", "slot 1", "slot 2"}},
      {"redrawn in place, a longer line and a shorter one",
       [](cli::Console& c) { c.LiveBlock({"slot 1 updating 40 %", "s2"}, 80); },
       {"slot 2: plugged in", "slot 1: done", "slot 1 updating 40 %", "s2"}},
      {"a block of fewer lines leaves nothing of the longer one",
       [](cli::Console& c) { c.LiveBlock({"one"}, 80); },
       {"slot 2: plugged in", "slot 1: done", "one"}},
      {"a block of more lines", [](cli::Console& c) { c.LiveBlock({"a", "b", "c"}, 80); },
       {"slot 2: plugged in", "slot 1: done", "a", "b", "c"}},
      {"cleared", [](cli::Console& c) { c.ClearLive(); },
       {"slot 2: plugged in", "slot 1: done"}},
      {"a line after it stays where the block was", [](cli::Console& c) { c.Err("summary"); },
       {"slot 2: plugged in", "slot 1: done", "summary"}},
  };
  // clang-format on
  for (const Step& step : steps) {
    step.act(console);
    EXPECT_EQ(ScreenOf(Contents(screen)), step.shown) << step.name;
  }
  std::fclose(screen);
}

// A prompt that waits on its line: the block goes and is not drawn under the waiting cursor.
TEST(LiveBlock, APartialLineTakesTheBlockAway) {
  std::FILE* screen = std::tmpfile();
  ASSERT_NE(screen, nullptr);
  cli::Console console(screen, screen);
  console.LiveBlock({"slot 1", "slot 2"}, 80);
  console.ErrPartial("Press Enter to continue. ");
  const std::string before = Contents(screen);
  console.Err("");
  EXPECT_EQ(ScreenOf(Contents(screen)), Lines{"Press Enter to continue. "});
  EXPECT_EQ(Contents(screen).substr(before.size()), "\n");  // nothing redrawn after it
  std::fclose(screen);
}

// A terminal made narrower re-wraps the block drawn before: the redraw starts from its first
// row as it is now, and takes away every row below.
TEST(LiveBlock, AfterTheTerminalNarrowedTheRedrawStartsAtTheOldBlocksFirstRow) {
  std::FILE* screen = std::tmpfile();
  ASSERT_NE(screen, nullptr);
  cli::Console console(screen, screen);
  console.LiveBlock({std::string(30, 'a'), "b"}, 80);
  const std::size_t before = Contents(screen).size();
  console.LiveBlock({"c"}, 20);  // the 30 characters now take two rows: three in all
  EXPECT_EQ(Contents(screen).substr(before), "\x1b[3A\r\x1b[Kc\n\x1b[J");
  std::fclose(screen);
}

// stdout sent elsewhere (a file, a pipe): its lines leave the block on the terminal alone.
TEST(LiveBlock, ALineToAStdoutOffTheTerminalDoesNotRedrawIt) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out != nullptr && err != nullptr);
  cli::Console console(out, err);
  console.OutOnTerminal(false);
  console.LiveBlock({"slot 1"}, 80);
  const std::string drawn = Contents(err);
  console.Out("slot 1: done");
  EXPECT_EQ(Contents(err), drawn);
  EXPECT_EQ(Contents(out), "slot 1: done\n");
  std::fclose(out);
  std::fclose(err);
}

cli::StatusSample Sample(std::int32_t phase, std::int32_t progress, std::int32_t elapsed,
                         std::int32_t retries = 0, std::int32_t total = 0) {
  return {phase, progress, retries, total, elapsed};
}

TEST(BoardLines, AHeaderAndALinePerSlotInColumns) {
  const std::string slot1 = "pci-0000:00:14.0-usb-0:1";
  const std::string slot2 = "pci-0000:00:14.0-usb-0:12";
  const Lines lines = cli::BoardLines({{slot1, frontend::SlotState::Updating,
                                        Sample(kProgramming, 42, 35, 1, 3), "SUCCESSFUL"},
                                       {slot2, frontend::SlotState::Empty, std::nullopt, ""}},
                                      120, 24);
  EXPECT_EQ(lines, (Lines{
                       "SLOT                       STATE      PHASE            %  ELAPSED  "
                       "RETRIES  LAST RESULT",
                       "pci-0000:00:14.0-usb-0:1   updating   Programming   42 %     35 s    "
                       "1 / 3  SUCCESSFUL",
                       "pci-0000:00:14.0-usb-0:12  ready      -                -        -    "
                       "    -  -",
                   }));
}

TEST(BoardLines, FitsTheTerminalAndShowsNothingThatActsOnIt) {
  struct Case {
    const char* name;
    std::string slot;
    std::string result;
    int columns;
    Lines lines;  // the slot's lines
  } cases[] = {
      {"80 columns: a long slot keeps its end, a long result goes below its row whole",
       "pci-0000:00:14.0-usb-0:1",
       "FAILED: NO RESPONSE @ State 2",
       80,
       {"...:14.0-usb-0:1  REPLUG     Erasing      100 %      9 s    0 / 0  (below)",
        "    FAILED: NO RESPONSE @ State 2"}},
      {"a result that fits stays in its row",
       "usb-0:1",
       "FAILED: NO RESPONSE",
       80,
       {"usb-0:1   REPLUG     Erasing      100 %      9 s    0 / 0  FAILED: NO RESPONSE"}},
      {"a result longer than a line, broken after blanks",
       "usb-0:2",
       "FAILED: The PLC was not plugged back into usb-0:2 within 120 s of the re-plug "
       "prompt, so its update could not go on.",
       60,
       {"usb-0:2   REPLUG     Erasing      100 %      9 s    0 / 0",
        "    FAILED: The PLC was not plugged back into usb-0:2",
        "    within 120 s of the re-plug prompt, so its update could", "    not go on."}},
      {"a narrow terminal cuts the line, one column kept free",
       "usb-0:3",
       "SUCCESSFUL",
       40,
       {"usb-0:3   REPLUG     Erasing      100 %"}},
      {"controls in the slot's name and the result are shown as escapes",
       "usb\x1b[2J",
       "FAILED: \x07",
       120,
       {"usb\\x1b[2J  REPLUG     Erasing      100 %      9 s    0 / 0  FAILED: \\x07"}},
  };
  for (const Case& c : cases) {
    const Lines lines = cli::BoardLines(
        {{c.slot, frontend::SlotState::Replug, Sample(kErasing, 100, 9), c.result}}, c.columns, 24);
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), c.lines) << c.name;
    for (const std::string& line : lines) {
      EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns)) << c.name;
    }
  }
}

// A board taller than the terminal would scroll its top away, where it can no longer be redrawn.
TEST(BoardLines, NoTallerThanTheTerminalCountingTheSlotsLeftOut) {
  std::vector<cli::BoardRow> rows;
  for (int i = 1; i <= 6; ++i)
    rows.push_back({"usb-0:" + std::to_string(i), frontend::SlotState::Empty, {}, ""});
  const Lines fits = cli::BoardLines(rows, 120, 7);
  ASSERT_EQ(fits.size(), 7u);
  EXPECT_EQ(fits.back().rfind("usb-0:6 ", 0), 0u) << fits.back();
  rows[4].state =
      frontend::SlotState::Replug;  // waits for the operator: shown first on a board cut short
  const Lines cut = cli::BoardLines(rows, 120, 5);
  ASSERT_EQ(cut.size(), 5u);
  EXPECT_EQ(cut[1].rfind("usb-0:5 ", 0), 0u) << cut[1];
  EXPECT_EQ(cut[3].rfind("usb-0:2 ", 0), 0u) << cut[3];
  EXPECT_EQ(cut[4], "... and 3 more slots, not shown: the terminal has no room for them");

  // A slot whose result takes a line of its own below its row counts both lines.
  std::vector<cli::BoardRow> failed;
  for (int i = 1; i <= 3; ++i) {
    failed.push_back({"pci-0000:00:14.0-usb-0:" + std::to_string(i), frontend::SlotState::Done,
                      Sample(kProgramming, 40, 9), "FAILED: NO RESPONSE @ State 2"});
  }
  const Lines two = cli::BoardLines(failed, 80, 5);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[2], "    FAILED: NO RESPONSE @ State 2");
  EXPECT_EQ(two[3], "... and 2 more slots, not shown: the terminal has no room for them");
}

// The board draws the station's snapshot: each slot's state as its word, the panel of its newest
// update, and the result the station recorded for it.
TEST(StationBoard, EachSlotsStateTheNewestUpdatesPanelAndTheRecordedResult) {
  using frontend::SlotState;
  const OperatorMessage success{
      MessageKind::Success, "Firmware update is SUCCESSFUL!", "", MessageIcon::Information, {}};
  const OperatorMessage failure{MessageKind::Failure, "NO RESPONSE", "", MessageIcon::Error, {}};
  const auto panel = [](std::int32_t phase, std::int32_t progress, std::int32_t elapsed,
                        std::int32_t retries = 0, std::int32_t total = 0) {
    return frontend::SlotPanel{phase, progress, retries, total, elapsed};
  };
  const std::vector<frontend::SlotView> slots = {
      {"usb-0:1", SlotState::Done, "/dev/ttyACM0", 1, panel(kProgramming, 100, 20), success},
      // Its second update waits for the re-plug; the first one failed.
      {"usb-0:2", SlotState::Replug, "/dev/ttyACM1", 3, panel(kIdle, 0, 2, 1, 4), failure},
      {"usb-0:3", SlotState::TimedOut, "", 4, panel(kIdle, 0, 13), std::nullopt},
      {"usb-0:4", SlotState::Empty, "", 0, std::nullopt, std::nullopt},
  };
  const Lines lines = cli::StationBoardLines(slots, {120, 24});
  EXPECT_EQ(lines, (Lines{
                       "SLOT      STATE      PHASE            %  ELAPSED  RETRIES  LAST RESULT",
                       "usb-0:1   UNPLUG     Programming  100 %     20 s    0 / 0  SUCCESSFUL",
                       "usb-0:2   REPLUG     Idle           0 %      2 s    1 / 4  FAILED: NO "
                       "RESPONSE",
                       "usb-0:3   timed out  Idle           0 %     13 s    0 / 0  -",
                       "usb-0:4   ready      -                -        -        -  -",
                   }));
}

}  // namespace
}  // namespace norvane::testing
