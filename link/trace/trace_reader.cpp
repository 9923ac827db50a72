/*
 * Turns the text of a trace into a list of events, line by line. ReadTrace cuts off a line, strips
 * its timestamp and hands the rest to ReadEvent, which picks the kind by the leading words and
 * leaves writes and reads to ReadWrite and ReadRead. The Take helpers remove what they match from
 * the front of the view, so the order of the calls is the grammar of the line. The first line that
 * does not fit sets `problem` and ends the reading.
 */
#include "link/trace/trace_reader.h"

#include <charconv>

namespace norvane::trace {

namespace {

bool Starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A decimal number at the front of `text`, taken off it.
template <typename T>
bool TakeNumber(std::string_view& text, T& value, int base = 10) {
  // from_chars skips no spaces and fails on a value too large for T, so a padded or overflowing
  // number is refused; `text` then stays as it was.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool Take(std::string_view& text, std::string_view word) {
  if (!Starts(text, word)) return false;
  text.remove_prefix(word.size());
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "HH HH  |ascii|[ ... N more]" at the front of `text` (TraceSink::Dump), taken off it.
bool TakeDump(std::string_view& text, TraceEvent& e) {
  while (text.size() >= 2 && HexDigit(text[0]) >= 0 && HexDigit(text[1]) >= 0) {
    e.bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[0]) << 4 | HexDigit(text[1])));
    text.remove_prefix(2);
    // Two spaces and a bar end the hex. This is tested before the single space between bytes,
    // which would match the first of the two.
    if (Starts(text, "  |")) break;
    if (!Take(text, " ")) return false;
  }
  // The printable copy has one character a byte, bars included.
  if (!Take(text, "  |") || text.size() < e.bytes.size() + 1) return false;
  // Skipped by count, not by searching for a bar: the bytes 41 7C read "41 7C  |A||", where the
  // first bar after A is data and the second closes the copy.
  text.remove_prefix(e.bytes.size());
  if (!Take(text, "|")) return false;
  if (Take(text, " ... ")) {
    std::size_t more = 0;
    if (!TakeNumber(text, more) || !Take(text, " more")) return false;
    e.cut = true;
  }
  return true;
}

// "d/a" of a write or read.
bool TakeCount(std::string_view& text, TraceEvent& e) {
  return TakeNumber(text, e.done) && Take(text, "/") && TakeNumber(text, e.asked);
}

bool ReadWrite(std::string_view text, TraceEvent& e) {
  e.kind = TraceEvent::Kind::Write;
  if (!TakeCount(text, e) || !Take(text, " ")) return false;
  if (Take(text, "block ")) {
    unsigned number = 0;
    std::uint64_t frame = 0;
    e.block = true;
    // The block number has to fit a byte, so 256 makes the line unreadable. The frame count is
    // parsed only to get past it and is not kept.
    if (!TakeNumber(text, number) || number > 255 || !Take(text, " (frame ") ||
        !TakeNumber(text, frame) || !Take(text, " on this link, ") ||
        !TakeNumber(text, e.blockData) || !Take(text, " data bytes")) {
      return false;
    }
    e.blockNumber = static_cast<std::uint8_t>(number);
    if (Take(text, ", CRC ")) {
      std::uint16_t crc = 0;
      if (text.size() < 4 || !TakeNumber(text, crc, 16)) return false;
      e.blockCrc = crc;
    }
    if (!Take(text, ")")) return false;
  } else if (!TakeDump(text, e)) {
    return false;
  }
  e.timedOut = Starts(text, "  TIME-OUT");
  return e.timedOut || text.empty();
}

bool ReadRead(std::string_view text, TraceEvent& e) {
  e.kind = TraceEvent::Kind::Read;
  if (!TakeCount(text, e)) return false;
  // A read that brought nothing has no dump: "0/64" is followed by the end of the line or the
  // time-out mark, while "2/64" needs a space and the bytes.
  if (e.done > 0 && (!Take(text, " ") || !TakeDump(text, e))) return false;
  e.timedOut = Starts(text, "  TIME-OUT");
  return e.timedOut || text.empty();
}

// One line after its timestamp. False: no line a trace holds.
bool ReadEvent(std::string_view text, TraceEvent& e) {
  using Kind = TraceEvent::Kind;
  // Copied before the Take calls shorten the view, so it keeps the leading word; ReadTrace later
  // looks in it for "final message: " and "trace ends".
  e.text = std::string(text);
  if (Take(text, "W ")) return ReadWrite(text, e);
  if (Take(text, "R ")) return ReadRead(text, e);
  if (text == "close") {
    e.kind = Kind::Close;
  } else if (Take(text, "open ")) {
    e.kind = Kind::Open;
    e.failed = text.find(" failed: ") != std::string_view::npos;
  } else if (Starts(text, "line application:") || Starts(text, "line transfer:")) {
    e.kind = Kind::Line;
    e.transfer = Starts(text, "line transfer:");
  } else if (Starts(text, "time-outs ")) {
    e.kind = Kind::TimeOuts;
  } else if (Take(text, "discard ")) {
    e.kind = Kind::Discard;
    return TakeNumber(text, e.asked) && text == " bytes waiting";
  } else {
    // Unknown wording becomes a note, not an error; only a malformed write, read or discard makes
    // ReadEvent return false.
    e.kind = Kind::Note;
  }
  return true;
}

}  // namespace

TraceScript ReadTrace(std::string_view text) {
  TraceScript script;
  std::size_t number = 0;
  while (!text.empty() && script.problem.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its end: the program stopped while writing it.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    script.lines = number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a Windows copy
    if (line.empty()) continue;
    if (number == 1 && Starts(line, kTraceHead)) {
      std::string_view rest = line.substr(kTraceHead.size());
      if (!TakeNumber(rest, script.format) || !rest.empty()) {
        script.problem = "line 1 names no format of trace";
      } else if (script.format > kTraceFormat) {
        script.problem = "the trace is of format " + std::to_string(script.format) +
                         "; this program reads formats up to " + std::to_string(kTraceFormat);
      }
      continue;
    }
    TraceEvent event;
    event.lineNumber = number;
    const std::size_t start = line.find_first_not_of(' ');
    std::string_view rest = start == std::string_view::npos ? std::string_view{}
                                                            : line.substr(start);
    // Lines the writer could not keep, counted in their place (with a time or, at the end,
    // without).
    std::string_view after = rest.substr(std::min(rest.size(), rest.find(' ') + 1));
    // The bracket must open the line or follow its first word, so a message that merely contains
    // these words further in is not taken for the writer's count.
    if (rest.find(" lines dropped: ") != std::string_view::npos &&
        (Starts(rest, "(") || Starts(after, "("))) {
      script.problem = "line " + std::to_string(number) +
                       " says lines were dropped while the trace was written";
      break;
    }
    if (!TakeNumber(rest, event.us) || !Take(rest, " ") || !ReadEvent(rest, event)) {
      script.problem = "line " + std::to_string(number) +
                       " is no line of a trace: " + std::string(line.substr(0, 80));
      break;
    }
    if (event.kind == TraceEvent::Kind::Note) {
      if (Starts(event.text, "final message: ")) {
        // 15 is the length of "final message: ".
        script.finalMessage = event.text.substr(15);
      } else if (event.text == "trace ends") {
        script.complete = true;
      }
    }
    script.events.push_back(std::move(event));
  }
  return script;
}

}  // namespace norvane::trace
