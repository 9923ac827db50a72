// The desktop program's command line, read after Qt has taken its own options (-platform,
// -display, ...) out of it:
//
//   norvane-fwupdate [--port NAME]
//
// --port NAME (or --port=NAME) names a serial port, a device path or a port-list name: it is
// added to the port list when the system does not list it, and selected; for a USB model,
// while it is selected, the update opens it in place of the USB device search. Without it the
// window is exactly the one without a command line.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace norvane {

struct DesktopOptions {
  std::optional<std::string> port;
};

struct ParsedDesktopOptions {
  DesktopOptions options;
  QString error;  // a sentence for the operator when the arguments are not understood
  bool ok() const { return error.isEmpty(); }
};

// `arguments`: what follows the program name, as QCoreApplication::arguments() leaves it.
ParsedDesktopOptions ParseDesktopOptions(const QStringList& arguments);

// The usage line and what the option does, for a refused command line.
QString DesktopUsage();

}  // namespace norvane
