// The part of reading a history that is the same on every platform: its newest part, cut into
// lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/history.h"

namespace norvane::records {

// Where the newest part of a history of `size` bytes starts when at most `mostBytes` are read.
inline std::uint64_t NewestPartStart(std::uint64_t size, std::uint64_t mostBytes) {
  return size > mostBytes ? size - mostBytes : 0;
}

// Cuts `newest` (the history from NewestPartStart on) into contents.lines, oldest first, and
// counts in contents.olderLeftOut the `newlinesBefore` lines that end before it and the one it
// cuts in two, when `cutInTwo` (the byte before it is no line end): that line is left out.
void TakeNewestLines(std::string_view newest, bool cutInTwo, std::uint64_t newlinesBefore,
                     HistoryContents& contents);

}  // namespace norvane::records
