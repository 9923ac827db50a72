// The simulated PLC replaying a trace (link/trace/trace_reader.h): on a pseudo-terminal it
// answers the host exactly as the PLC in the trace did. Each frame the host writes is compared
// with the trace's frame at that point; the bytes the host read in the trace follow it after
// the trace's delay (scaled by `timeScale`), silences stay silent, the host's opens, closes and
// line switches are awaited where the trace has them. The first departure ends the replay: the
// frame's index, what the trace expected and what came.
//
// What a trace cannot give back: the host's own time-outs are the host's (a silence of 3 s
// costs 3 s at every scale), bytes the host dropped unread ("discard N bytes waiting") are
// known by their count only and are sent as zero bytes just before the drop, an open that
// failed in the field cannot fail on a pseudo-terminal, and a pseudo-terminal shows the baud
// rate but not the data bits and parity of a line.
#pragma once

#include <cstdio>
#include <string>

#include "link/trace/trace_reader.h"

namespace norvane::sim {

struct ReplayOptions {
  double timeScale = 1.0;  // the trace's delays times this; 0: at once
  std::string linkPath;    // a symbolic link to the terminal, made and removed; empty: none
  int stopFd = -1;         // readable: stop (a signalfd), or -1
};

struct ReplayResult {
  int status = 0;       // 0: the host followed the trace; 1: it departed; 2: no replay
  std::string message;  // one sentence: how the replay ended
};

// Serves `script` on a new pseudo-terminal. The slave's path goes to `out` on a line of its own
// as soon as it can be opened.
ReplayResult ReplayTrace(const trace::TraceScript& script, const ReplayOptions& options,
                         std::FILE* out);

}  // namespace norvane::sim
