/*
 * Separates the station's options from the other words, which go to `rest` in their order. The
 * first error is kept while parsing goes on, and the need for --station is checked after the loop,
 * so the options may come in any order.
 */
#include "app/qt/station_options.h"

#include <charconv>

namespace norvane {

namespace {

// 86400 seconds; StationUsage spells the number out, so change both together.
constexpr long kLongestReplug = 24L * 60 * 60;

// The value of `name` at `i` ("--name VALUE" or "--name=VALUE"); moves `i` past it. None when
// the word is not that option; `missing` when it has no value.
std::optional<std::string> ValueOf(const std::vector<std::string>& words, std::size_t& i,
                                   const std::string& name, bool& missing) {
  const std::string& word = words[i];
  if (word == name) {
    // An empty string, not nullopt, keeps the word recognised as this option and out of `rest`.
    if (i + 1 >= words.size()) {
      missing = true;
      return std::string();
    }
    // Moves `i` onto the value; the caller's loop increment then steps past it.
    return words[++i];
  }
  if (word.rfind(name + "=", 0) == 0) return word.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace

StationOptions TakeStationOptions(const std::vector<std::string>& words) {
  StationOptions o;
  bool timeoutGiven = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    bool missing = false;
    if (words[i] == "--station") {
      o.station = true;
    } else if (auto value = ValueOf(words, i, "--replug-timeout", missing)) {
      long seconds = 0;
      const char* end = value->data() + value->size();
      const auto [ptr, ec] = std::from_chars(value->data(), end, seconds);
      // The whole value must be digits in range: "90s" parses as 90 but stops at the "s", so `ptr
      // != end` rejects it; 0 and 86401 fail the bounds.
      if (missing || ec != std::errc() || ptr != end || seconds < 1 || seconds > kLongestReplug) {
        if (o.error.empty()) {
          o.error = "The option --replug-timeout needs a whole number of seconds from 1 to " +
                    std::to_string(kLongestReplug) + ".";
        }
        continue;
      }
      o.replugTimeout = std::chrono::seconds(seconds);
      timeoutGiven = true;
    } else if (auto hex = ValueOf(words, i, "--expect-sha256", missing)) {
      if (missing && o.error.empty()) o.error = "The option --expect-sha256 needs a SHA-256.";
      o.expectSha256 = *hex;
    } else {
      o.rest.push_back(words[i]);
    }
  }
  // An earlier error takes precedence over this one.
  if (o.error.empty() && (timeoutGiven || o.expectSha256) && !o.station) {
    o.error = "The options --replug-timeout and --expect-sha256 go with --station.";
  }
  return o;
}

std::string StationUsage() {
  return "  --station            the station: every PLC plugged into a USB port is\n"
         "                       updated, each in a tile of its own\n"
         "  --replug-timeout S   with --station: how long a slot waits for its PLC after\n"
         "                       the re-plug prompt (1 to 86400 s; 120 without it)\n"
         "  --expect-sha256 HEX  with --station: the SHA-256 of the one image it may\n"
         "                       write (or NORVANE_EXPECT_SHA256)\n";
}

}  // namespace norvane
