// The command line of norvane-plcsim.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace norvane::sim {

struct PlcsimOptions {
  SimConfig config;
  std::string linkPath;         // --link
  std::string saveImage;        // --save-image
  std::string expectImageFile;  // --expect-image
  std::string replayPath;       // --replay: answer as the PLC in this trace did
  double timeScale = 1.0;       // --time-scale: the replay's delays times this
  bool once = false;
  bool quiet = false;
  bool help = false;
  bool version = false;      // --version: the program's version
  bool listModels = false;   // --list-models
  bool lengthGiven = false;  // --image-length or --expect-image: no default image
};

// Parses the arguments after the program name. On error returns false with a sentence in
// `error` that says what to write instead.
bool ParsePlcsimOptions(const std::vector<std::string>& args, PlcsimOptions& options,
                        std::string& error);

// One fault rule as written after --fault: REQUEST:KIND[=VALUE][@FIRST[+COUNT]].
bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error);

std::string PlcsimHelp(const std::string& defaultModel);

// Where `--link` without a path puts the link: a name of the user's own in $TMPDIR (or /tmp),
// so that two users' simulated PLCs never take each other's.
std::string DefaultLinkPath();

}  // namespace norvane::sim
