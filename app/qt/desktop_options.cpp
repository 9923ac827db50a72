#include "app/qt/desktop_options.h"

namespace norvane {

namespace {
constexpr char kPortOption[] = "--port";
}  // namespace

ParsedDesktopOptions ParseDesktopOptions(const QStringList& arguments) {
  ParsedDesktopOptions parsed;
  const QString option = QString::fromLatin1(kPortOption);
  const QString withValue = option + QLatin1Char('=');
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    QString value;
    if (argument == option) {
      if (i + 1 >= arguments.size()) {
        parsed.error = QStringLiteral("--port needs the name of a serial port.");
        return parsed;
      }
      value = arguments[++i];
    } else if (argument.startsWith(withValue)) {
      value = argument.mid(withValue.size());
    } else {
      parsed.error = QStringLiteral("Unknown argument: %1").arg(argument);
      return parsed;
    }
    if (value.isEmpty()) {
      parsed.error = QStringLiteral("--port needs the name of a serial port.");
      return parsed;
    }
    if (parsed.options.port) {
      parsed.error = QStringLiteral("--port is given more than once.");
      return parsed;
    }
    parsed.options.port = value.toStdString();
  }
  return parsed;
}

QString DesktopUsage() {
  return QStringLiteral(
      "usage: norvane-fwupdate [--port NAME]\n"
      "  --port NAME  a serial port (a device path such as /dev/ttyUSB0, or a port-list name):\n"
      "               added to the port list and selected; for a USB model it is opened in\n"
      "               place of the USB device search while it is selected.\n"
      "  Qt's own options (-platform NAME, -display NAME, ...) are accepted too.\n");
}

}  // namespace norvane
