#include "app/win32/desktop_options.h"

#include "app/common/port_option.h"

namespace norvane::win32 {

DesktopOptions ParseDesktopArguments(std::span<const std::string_view> arguments) {
  const window::PortOption read = window::ParsePortOption(arguments);
  DesktopOptions result;
  switch (read.fault) {
    case window::PortOptionFault::None: result.port = read.port; break;
    case window::PortOptionFault::UnknownArgument:
      result.error = "\"" + read.argument +
                     "\" is not an option of this program. Its one option is --port NAME (or "
                     "--port=NAME), the serial port to update over, for example --port COM3.";
      break;
    case window::PortOptionFault::GivenTwice:
      result.error = "--port is given more than once; give the serial port once.";
      break;
    case window::PortOptionFault::MissingName:
      result.error = "--port needs the name of a serial port, for example --port COM3.";
      break;
    case window::PortOptionFault::ControlCharacters:
      result.error = "The name given with --port holds control characters; give the port's "
                     "name as Windows shows it, for example COM3.";
      break;
  }
  return result;
}

}  // namespace norvane::win32
