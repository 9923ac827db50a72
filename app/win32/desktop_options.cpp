#include "app/win32/desktop_options.h"

#include <algorithm>

namespace norvane::win32 {

namespace {

constexpr std::string_view kPortOption = "--port";

bool HoldsControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

DesktopOptions ParseEach(std::span<const std::string_view> arguments) {
  DesktopOptions result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::optional<std::string_view> name;
    if (argument == kPortOption) {
      name = i + 1 < arguments.size() ? arguments[++i] : std::string_view{};
    } else if (argument.starts_with(std::string(kPortOption) + "=")) {
      name = argument.substr(kPortOption.size() + 1);
    } else {
      result.error = "\"" + std::string(argument) +
                     "\" is not an option of this program. Its one option is --port NAME (or "
                     "--port=NAME), the serial port to update over, for example --port COM3.";
      return result;
    }
    if (result.port) {
      result.error = "--port is given more than once; give the serial port once.";
      return result;
    }
    if (name->empty()) {
      result.error = "--port needs the name of a serial port, for example --port COM3.";
      return result;
    }
    if (HoldsControlCharacters(*name)) {
      result.error = "The name given with --port holds control characters; give the port's "
                     "name as Windows shows it, for example COM3.";
      return result;
    }
    result.port = std::string(*name);
  }
  return result;
}

}  // namespace

DesktopOptions ParseDesktopArguments(std::span<const std::string_view> arguments) {
  DesktopOptions result = ParseEach(arguments);
  if (!result.error.empty()) result.port.reset();
  return result;
}

}  // namespace norvane::win32
