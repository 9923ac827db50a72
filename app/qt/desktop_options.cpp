#include "app/qt/desktop_options.h"

#include <string>
#include <string_view>
#include <vector>

#include "frontend/port_option.h"

namespace norvane {

ParsedDesktopOptions ParseDesktopOptions(const QStringList& arguments) {
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  const std::vector<std::string_view> views(words.begin(), words.end());
  const frontend::PortOption read = frontend::ParsePortOption(views);

  ParsedDesktopOptions parsed;
  for (const std::string& word : read.ignored) parsed.ignored << QString::fromStdString(word);
  switch (read.fault) {
    case frontend::PortOptionFault::None: parsed.options.port = read.port; break;
    case frontend::PortOptionFault::MissingName:
      parsed.error = QStringLiteral("--port needs the name of a serial port.");
      break;
    case frontend::PortOptionFault::GivenTwice:
      parsed.error = QStringLiteral("--port is given more than once.");
      break;
    case frontend::PortOptionFault::ControlCharacters:
      parsed.error = QStringLiteral("The name given with --port holds control characters.");
      break;
  }
  return parsed;
}

// The synopsis names --trace and --history-file, but their description is in SupportUsage, whose
// lines use the same text column; keep the three texts aligned when changing one.
QString DesktopUsage() {
  return QStringLiteral(
      "usage: norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]\n"
      "  --port NAME          a serial port (a device path such as /dev/ttyUSB0, or a\n"
      "                       port-list name): added to the port list and selected;\n"
      "                       for a USB model it is opened in place of the USB device\n"
      "                       search while it is selected.\n");
}

QString DesktopUsageTail() {
  return QStringLiteral(
      "  --help               this text\n"
      "  --version            the version, the embedded image and its model\n"
      "  Qt's own options (-platform NAME, -display NAME, ...) are accepted too;\n"
      "  any other argument is ignored.\n");
}

QString IgnoredArgumentNote(const QString& argument) {
  // The argument is quoted as it was given: x.bin yields "x.bin" is not an option of this program,
  // and so on.
  return QStringLiteral("\"%1\" is not an option of this program; it is ignored "
                        "(norvane-fwupdate --help lists the options).")
      .arg(argument);
}

}  // namespace norvane
