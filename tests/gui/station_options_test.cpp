// The station window's options as the desktop program takes them, and the program refusing an
// image that the pin refuses before any window opens.
#include "app/qt/station_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

// Runs a table of command lines through TakeStationOptions and compares all five result fields,
// for refused lines as well as accepted ones. A refusal shows as a non-empty error, while the
// other fields still hold what was parsed or their defaults.
TEST(StationOptions, TakesItsOwnAndLeavesTheRestInOrder) {
  struct Case {
    std::vector<std::string> words;
    bool station;
    // Stays at the 120 s default when the value is missing or refused: "0" and "5s" both leave 120
    // s, while "5" gives 5 s even without --station, where only the error refuses the line.
    std::chrono::milliseconds replug;
    // No value means the option was not given; an empty string means it was given without its
    // value, which is an error.
    std::optional<std::string> pin;
    // Words the station does not take, in their original order; a refused value such as "0" is
    // consumed and does not appear here.
    std::vector<std::string> rest;
    std::string error;
  } cases[] = {
      {{}, false, 120s, std::nullopt, {}, ""},
      {{"--port", "/dev/ttyUSB0"}, false, 120s, std::nullopt, {"--port", "/dev/ttyUSB0"}, ""},
      {{"--station"}, true, 120s, std::nullopt, {}, ""},
      {{"--station", "--replug-timeout", "5", "x"}, true, 5s, std::nullopt, {"x"}, ""},
      {{"--replug-timeout=86400", "--station"}, true, 86400s, std::nullopt, {}, ""},
      {{"--station", "--expect-sha256=ab"}, true, 120s, "ab", {}, ""},
      {{"--station", "--replug-timeout", "0"},
       true,
       120s,
       std::nullopt,
       {},
       "The option --replug-timeout needs a whole number of seconds from 1 to 86400."},
      {{"--station", "--replug-timeout=5s"},
       true,
       120s,
       std::nullopt,
       {},
       "The option --replug-timeout needs a whole number of seconds from 1 to 86400."},
      {{"--station", "--replug-timeout"},
       true,
       120s,
       std::nullopt,
       {},
       "The option --replug-timeout needs a whole number of seconds from 1 to 86400."},
      {{"--station", "--expect-sha256"},
       true,
       120s,
       "",
       {},
       "The option --expect-sha256 needs a SHA-256."},
      {{"--replug-timeout", "5"},
       false,
       5s,
       std::nullopt,
       {},
       "The options --replug-timeout and --expect-sha256 go with --station."},
      {{"--expect-sha256", "ab"},
       false,
       120s,
       "ab",
       {},
       "The options --replug-timeout and --expect-sha256 go with --station."},
  };
  for (const Case& c : cases) {
    // The cases have no names, so a failure is identified by its words.
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const StationOptions o = TakeStationOptions(c.words);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.station, c.station);
    EXPECT_EQ(o.replugTimeout, c.replug);
    EXPECT_EQ(o.expectSha256, c.pin);
    EXPECT_EQ(o.rest, c.rest);
  }
}

}  // namespace
}  // namespace norvane::testing
