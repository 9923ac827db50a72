// The soak program's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace norvane::soak {

struct SoakOptions {
  int runs = 10'000;
  std::uint64_t seed = 1;
  std::uint32_t maxImage = 64 * 1024;  // longest random image; the model's limit caps it too
  int fullEvery = 500;  // every Nth run sends a BT600 image of the full 2,076,672 bytes; 0: never
  int reportEvery = 0;  // print a progress line every N runs; 0: never
  int ptyRuns = 0;      // further runs over a real pseudo-terminal, time divided by 10
  bool lateReplies = false;  // also replies that arrive after their read's time-out
  int lateUntilMs = 9000;    // the latest of them, in ms after the request
  bool strayBytes = false;   // also stray bytes ahead of the real reply of a loader frame
  bool paced = false;        // in process, the PLC's line at its real rate
};

struct ParsedSoakOptions {
  SoakOptions options;
  std::string error;  // empty when the words were understood
  bool help = false;
};

ParsedSoakOptions ParseSoakOptions(std::span<const std::string_view> args);
std::string SoakUsage();

}  // namespace norvane::soak
