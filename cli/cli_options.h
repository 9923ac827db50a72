// The command line of norvane-fwupdate-cli and its parser. The parser only reads the words; it
// does not look at models, ports or files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::cli {

struct CliOptions {
  std::optional<std::string> port;           // --port DEVICE (the first one given)
  std::vector<std::string> ports;            // every --port, in order; two or more: a parallel run
  std::optional<std::string> model;          // --model NAME
  std::optional<std::string> imagePath;      // --image FILE
  bool yes = false;                          // --yes
  bool json = false;                         // --json
  bool listModels = false;                   // --list-models
  bool listPorts = false;                    // --list-ports
  bool version = false;                      // --version
  bool history = false;                      // --history
  bool wide = false;                         // --wide: the whole --history table on a terminal
  std::optional<std::string> historyFile;    // --history-file FILE
  std::optional<std::string> trace;          // --trace FILE
  bool identify = false;                     // --identify: read the PLC, write nothing
  std::optional<std::string> expectSha256;   // --expect-sha256 HEX, as given
  bool help = false;                         // --help
  bool station = false;                      // --station
  std::optional<std::string> replugTimeout;  // --replug-timeout S (checked by the station)
  std::optional<std::string> maxUpdates;     // --max-updates N (checked by the station)
};

struct ParsedOptions {
  CliOptions options;  // what was understood, also when there is an error
  std::string error;   // a sentence saying what is wrong and what to do; empty when none
};

// Parses the words after the program name. Options take their value as the next word or after
// "=" (--port=/dev/ttyUSB0). Each option may be given once, except --port, which names one PLC
// each time (whether two names are one device is for the run to tell).
ParsedOptions ParseCliOptions(std::span<const std::string_view> args);

// The --help text.
std::string UsageText();

inline constexpr std::string_view kProgramName = "norvane-fwupdate-cli";

}  // namespace norvane::cli
