// The station window's command line, taken out of the desktop program's before the window's own
// options are read:
//
//   norvane-fwupdate --station [--replug-timeout SECONDS] [--expect-sha256 HEX]
//                    [--history-file FILE]
//
// --replug-timeout (1 to 86400 s, 120 without it) is how long a slot waits for its PLC to be
// plugged back in after its re-plug prompt; --expect-sha256 (or NORVANE_EXPECT_SHA256) pins the
// one image the station may write. Both go with --station only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

struct StationOptions {
  bool station = false;
  std::chrono::milliseconds replugTimeout{std::chrono::seconds(120)};
  std::optional<std::string> expectSha256;
  std::vector<std::string> rest;  // the other arguments, in order
  std::string error;              // a sentence when one is given wrongly
};

StationOptions TakeStationOptions(const std::vector<std::string>& arguments);

// The usage lines of the station's options.
std::string StationUsage();

}  // namespace norvane
