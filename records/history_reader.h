// Reading a history from its end in bounded memory, whatever its size: the newest lines that fit
// a limit are found going backwards a piece at a time, then given one at a time, oldest first,
// as often as the caller asks (a table measures its columns before it prints). A line too long
// to be a record (more than kMostRecordBytes, a file with no line end in it) is skipped, neither
// held in memory nor counted against the limit, so that the records before it are still found.
// Only the line ends are looked at here; what a line says is ParseHistoryLine's business.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/history.h"
#include "records/history_file.h"

namespace norvane::records {

// The longest line that may be a record: a record is some hundreds of bytes, its longest texts
// (a message, a file name) some thousands.
inline constexpr std::uint64_t kMostRecordBytes = 1u << 20;

class HistoryReader {
 public:
  // Opens the history at `path` and finds its newest lines whose bytes (line ends included)
  // come to at most `mostBytes`; a line the limit would cut is left out with the older ones.
  explicit HistoryReader(const std::string& path, std::uint64_t mostBytes = kMostHistoryBytes);

  // Why the history could not be opened or read; empty when it could (or is not there yet).
  const std::string& Error() const { return error_; }
  // The lines before the newest part, not given.
  std::uint64_t OlderLeftOut() const { return olderLeftOut_; }

  // Gives `take` each line of the newest part that is not empty, oldest first, without its line
  // end (CR LF as LF), and skips the lines too long to be a record. False, with Error() set, when
  // the file could not be read.
  bool EachLine(const std::function<void(std::string_view line)>& take);
  // The lines too long to be a record in the newest part, as the last EachLine counted them.
  std::uint64_t TooLong() const { return tooLong_; }

 private:
  void FindNewestPart(std::uint64_t mostBytes);

  HistoryFile file_;
  std::string error_;
  std::uint64_t from_ = 0;  // where the newest part starts: the start of a line
  std::uint64_t olderLeftOut_ = 0;
  std::uint64_t tooLong_ = 0;
};

}  // namespace norvane::records
