// The desktop program's command line, read after Qt has taken its own options (-platform,
// -display, ...) out of it:
//
//   norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]
//
// --port NAME (or --port=NAME) names a serial port, a device path or a port-list name: it is
// added to the port list when the system does not list it, and selected; for a USB model,
// while it is selected, the update opens it in place of the USB device search. Without it the
// window is exactly the one without a command line. Any other argument is ignored (and said on
// stderr), so that a file dropped on the program or a launcher's extra argument still opens the
// window. --help and --version are answered before Qt starts (frontend/info_request.h).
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
  QString error;        // a sentence for the operator when --port is given wrongly
  QStringList ignored;  // the arguments that are no option of the program
  bool ok() const { return error.isEmpty(); }
};

// `arguments`: what follows the program name, as QCoreApplication::arguments() leaves it.
ParsedDesktopOptions ParseDesktopOptions(const QStringList& arguments);

// The usage line and what --port does; the tail follows the lines of --trace and --history-file.
QString DesktopUsage();
QString DesktopUsageTail();

// The sentence for an argument that is ignored.
QString IgnoredArgumentNote(const QString& argument);

}  // namespace norvane
