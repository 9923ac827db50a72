#include "records/history_reader.h"

#include <algorithm>

namespace norvane::records {

namespace {

// The piece read at a time, backwards and forwards.
constexpr std::size_t kPiece = 64u << 10;

}  // namespace

HistoryReader::HistoryReader(const std::string& path, std::uint64_t mostBytes) : file_(path) {
  error_ = file_.Error();
  if (file_.IsOpen()) FindNewestPart(mostBytes);
}

// Backwards from the end, one piece at a time: each line end found closes the line after it.
// Lines are kept while they fit `mostBytes`; the first that does not, and every line before
// it, are left out (only their line ends are counted).
void HistoryReader::FindNewestPart(std::uint64_t mostBytes) {
  const std::uint64_t size = file_.Size();
  from_ = size;
  std::uint64_t kept = 0;
  bool full = false;
  std::uint64_t lineEnd = size;  // where the line being found ends (its line end, or the end)
  // The line [begin, lineEnd): kept, skipped when too long for a record, or the first left out.
  auto line = [&](std::uint64_t begin) {
    if (full) {
      ++olderLeftOut_;
    } else if (begin == size) {
      // After the last line end: no line.
    } else if (const std::uint64_t length = lineEnd - begin; length > kMostRecordBytes) {
      from_ = begin;
    } else if (const std::uint64_t bytes = length + (lineEnd < size ? 1 : 0);
               kept + bytes <= mostBytes) {
      kept += bytes;
      from_ = begin;
    } else {
      full = true;
      ++olderLeftOut_;
    }
  };
  std::string piece;
  for (std::uint64_t end = size; end > 0;) {
    const std::uint64_t start = end > kPiece ? end - kPiece : 0;
    if (!file_.ReadAt(start, static_cast<std::size_t>(end - start), piece)) {
      error_ = file_.Error();
      from_ = size;
      olderLeftOut_ = 0;
      return;
    }
    if (full) {
      olderLeftOut_ += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\n'));
    } else {
      for (std::size_t i = piece.size(); i-- > 0;) {
        if (piece[i] != '\n') continue;
        line(start + i + 1);
        lineEnd = start + i;
      }
    }
    end = start;
  }
  line(0);  // the first line, which no line end comes before
}

bool HistoryReader::EachLine(const std::function<void(std::string_view line)>& take) {
  tooLong_ = 0;
  if (!file_.IsOpen() || !error_.empty()) return error_.empty();
  std::string piece;
  std::string line;
  bool skipping = false;  // in a line too long for a record
  auto finish = [&] {
    if (skipping) {
      ++tooLong_;
    } else {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a history edited on Windows
      if (!line.empty()) take(line);
    }
    line.clear();
    skipping = false;
  };
  for (std::uint64_t at = from_; at < file_.Size(); at += piece.size()) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, file_.Size() - at));
    if (!file_.ReadAt(at, want, piece)) {
      error_ = file_.Error();
      return false;
    }
    for (std::size_t begin = 0; begin < piece.size();) {
      const std::size_t newline = piece.find('\n', begin);
      const std::size_t end = newline == std::string::npos ? piece.size() : newline;
      if (!skipping) {
        line.append(piece, begin, end - begin);
        if (line.size() > kMostRecordBytes) {
          skipping = true;
          line.clear();
        }
      }
      if (newline == std::string::npos) break;
      finish();
      begin = newline + 1;
    }
  }
  if (skipping || !line.empty()) finish();
  return true;
}

HistoryContents ReadHistory(const std::string& path, std::uint64_t mostBytes) {
  HistoryReader reader(path, mostBytes);
  HistoryContents contents;
  reader.EachLine([&](std::string_view line) { contents.lines.emplace_back(line); });
  contents.olderLeftOut = reader.OlderLeftOut();
  contents.tooLong = reader.TooLong();
  contents.error = reader.Error();
  if (!contents.error.empty()) contents.lines.clear();
  return contents;
}

}  // namespace norvane::records
