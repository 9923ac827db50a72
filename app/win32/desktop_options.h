// The desktop program's command line. It has one option:
//
//   --port NAME   or   --port=NAME
//
// NAME is a serial port (a port-list name such as COM12, or a device path). It is added to the
// port list when the system does not list it, and selected; for a model reached over USB it
// stands in for the USB device search while it is the selected entry ("USB" stays in the list
// and brings the search back). Without it the program starts as it always does.
// A second --port, an empty name or one with control characters is refused: the program says
// why in a message box and ends without showing its window. Any other argument is ignored, so
// that a shortcut with an argument or a file dropped on the program still starts the window.
// --help and --version are answered without the window.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvane::win32 {

struct DesktopOptions {
  std::optional<std::string> port;
  std::string error;  // empty when the arguments are accepted
};

// `arguments` are those after the program's name.
DesktopOptions ParseDesktopArguments(std::span<const std::string_view> arguments);

// The text of --help.
std::string DesktopUsage();

// Writes the text of --help or --version to the standard output, or to the console the program
// was started from; without either it is shown in a box. Returns the exit status, 0.
int AnswerInfo(const std::string& text);

// Exit status of a refused command line.
inline constexpr int kExitUsage = 2;

}  // namespace norvane::win32
