// The parts of the --help text that differ per platform: how ports are named, where the history
// is kept, what stops an update, and the examples. Each platform provides
// help_words_<platform>.cpp.
#pragma once

#include <string_view>

namespace norvane::cli {

struct HelpWords {
  std::string_view port;            // the --port description's body
  std::string_view historyDefault;  // the --history-file description's default
  std::string_view stopStatus;      // the exit status of a stopped update, ending the text
  std::string_view examples;        // lines of examples
};

const HelpWords& PlatformHelpWords();

}  // namespace norvane::cli
