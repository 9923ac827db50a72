// The trace's version: the first line of every trace this build writes is kTraceHead followed by
// kTraceFormat. Format 1 (no such line) showed at most 64 bytes of a frame; format 2 shows every
// byte of a frame that is not a firmware block. docs/trace-format.md has the lines.
#pragma once

#include <string_view>

namespace norvane::trace {

inline constexpr int kTraceFormat = 2;
inline constexpr std::string_view kTraceHead = "norvane link trace, format ";

}  // namespace norvane::trace
