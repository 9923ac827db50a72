// What a desktop program's command line asks for instead of the window: --help or --version.
// Both are answered before the toolkit starts, so that they work without a display.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace norvane::frontend {

enum class InfoRequest { None, Help, Version };

// The first --help (or -h) or --version among `arguments` (those after the program's name). A value
// that follows --port, --trace or --history-file belongs to that option and asks for nothing.
InfoRequest FindInfoRequest(std::span<const std::string_view> arguments);

// The answer to --version: the program's name and version, the embedded image's build name and
// the model it selects, one line each.
std::string VersionText();

}  // namespace norvane::frontend
