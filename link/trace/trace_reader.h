// Reads a trace written by TraceSink and TraceLink back into events, for the simulated PLC's
// replay (sim/trace_replay.h). docs/trace-format.md describes the lines.
//
// A trace from either platform reads the same: lines may end in CR LF, and a port name is kept
// as text whatever its form (COM12 or /dev/ttyUSB0). A trace without its version line is of
// format 1. A trace cut short (the program stopped while writing it) reads up to its last whole
// line; `complete` then says it has no "trace ends".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/trace/trace_format.h"

namespace norvane::trace {

struct TraceEvent {
  enum class Kind {
    Open,      // the host opened the link (`text`: what; `failed`: it could not)
    Close,     // the host closed the link
    Line,      // the line profile changed (`transfer`: 115200 8N1, else 9600 7E1)
    TimeOuts,  // the time-out profile changed
    Write,     // the host wrote a frame
    Read,      // the host read (`bytes`: what came)
    Discard,   // the host dropped `count` bytes that were waiting
    Note,      // anything else: the final message, the start and the end
  };
  Kind kind = Kind::Note;
  std::int64_t us = 0;  // microseconds since the trace began
  std::size_t lineNumber = 0;
  std::string text;                 // the line after its timestamp
  std::size_t done = 0;             // Write/Read: bytes written or read
  std::size_t asked = 0;            // Write/Read: bytes the host asked for; Discard: bytes dropped
  std::vector<std::uint8_t> bytes;  // Write/Read: the bytes shown (all of them unless `cut`)
  bool cut = false;                 // only the first bytes are shown ("... N more")
  bool timedOut = false;
  bool failed = false;    // Open: the open failed
  bool transfer = false;  // Line
  // Write of a firmware block frame: its number, data length and CRC (when shown).
  bool block = false;
  std::uint8_t blockNumber = 0;
  std::size_t blockData = 0;
  std::optional<std::uint16_t> blockCrc;
};

struct TraceScript {
  int format = 1;
  std::vector<TraceEvent> events;
  bool complete = false;  // it has its "trace ends" line
  std::optional<std::string> finalMessage;
  std::size_t lines = 0;  // whole lines read
  // The first line that is no event of the trace, or lines dropped while it was written:
  // the trace cannot be followed past it. Empty when every line read.
  std::string problem;
};

// Reads the trace's text. Never fails: what cannot be read is said in `problem`, and the events
// up to there are kept.
TraceScript ReadTrace(std::string_view text);

}  // namespace norvane::trace
