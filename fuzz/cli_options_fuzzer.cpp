// The command line's option parser on arbitrary words (the input split at NUL bytes). Besides
// crashes and out-of-bounds accesses it checks that what the parser accepts means what it
// says: writing the understood options back as words and parsing them again gives the same
// options without an error, and every refusal is a sentence that points to --help.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz/fuzz_check.h"

namespace {

using norvane::cli::CliOptions;

std::vector<std::string> Words(const CliOptions& o) {
  std::vector<std::string> words;
  auto text = [&](const char* name, const std::optional<std::string>& value) {
    if (value) {
      words.emplace_back(name);
      words.push_back(*value);
    }
  };
  auto flag = [&](const char* name, bool set) {
    if (set) words.emplace_back(name);
  };
  text("--port", o.port);
  text("--model", o.model);
  text("--image", o.imagePath);
  flag("--yes", o.yes);
  flag("--json", o.json);
  flag("--list-models", o.listModels);
  flag("--list-ports", o.listPorts);
  flag("--version", o.version);
  flag("--help", o.help);
  return words;
}

bool Same(const CliOptions& a, const CliOptions& b) {
  return a.port == b.port && a.model == b.model && a.imagePath == b.imagePath && a.yes == b.yes &&
         a.json == b.json && a.listModels == b.listModels && a.listPorts == b.listPorts &&
         a.version == b.version && a.help == b.help;
}

norvane::cli::ParsedOptions Parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return norvane::cli::ParseCliOptions(views);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) words.clear();

  const auto parsed = Parse(words);
  if (!parsed.error.empty()) {
    FUZZ_CHECK(parsed.error.find("--help") != std::string::npos,
               "a refusal without the way to the options: %s", parsed.error.c_str());
    return 0;
  }
  const auto again = Parse(Words(parsed.options));
  FUZZ_CHECK(again.error.empty(), "the accepted options, written back, are refused: %s",
             again.error.c_str());
  FUZZ_CHECK(Same(parsed.options, again.options), "the accepted options change when reparsed");
  return 0;
}
