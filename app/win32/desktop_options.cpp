#include "app/win32/desktop_options.h"

#include <windows.h>

#include "frontend/port_option.h"
#include "frontend/support_options.h"

namespace norvane::win32 {

DesktopOptions ParseDesktopArguments(std::span<const std::string_view> arguments) {
  const frontend::PortOption read = frontend::ParsePortOption(arguments);
  DesktopOptions result;
  switch (read.fault) {
    case frontend::PortOptionFault::None: result.port = read.port; break;
    case frontend::PortOptionFault::GivenTwice:
      result.error = "--port is given more than once; give the serial port once.";
      break;
    case frontend::PortOptionFault::MissingName:
      result.error = "--port needs the name of a serial port, for example --port COM3.";
      break;
    case frontend::PortOptionFault::ControlCharacters:
      result.error = "The name given with --port holds control characters; give the port's "
                     "name as Windows shows it, for example COM3.";
      break;
  }
  return result;
}

std::string DesktopUsage() {
  return "usage: norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]\n"
         "  --port NAME          a serial port (a port-list name such as COM3, or a\n"
         "                       device path): added to the port list and selected;\n"
         "                       for a USB model it is opened in place of the USB device\n"
         "                       search while it is selected.\n" +
         frontend::SupportUsage() +
         "  --help               this text\n"
         "  --version            the version, the embedded image and its model\n"
         "  Any other argument is ignored.\n";
}

int AnswerInfo(const std::string& text) {
  // Started from a console or with its output redirected: the text goes there. Started from
  // the desktop (a shortcut), where nothing would show it, it is shown in a box.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE on
  // failure, so both count as no output.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      // Attaching does not change the value already held in out, so the console is opened by name;
      // a failed open gives INVALID_HANDLE_VALUE, which leads to the box below.
      out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    }
  }
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    MessageBoxA(nullptr, text.c_str(), "Norvane PLC Firmware Update Program",
                MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  // Windows line ends for a console or a file read on Windows.
  std::string lines;
  for (const char c : text) {
    // For example, the three characters a, \n, b become the four bytes a, \r, \n, b.
    if (c == '\n') lines += '\r';
    lines += c;
  }
  DWORD written = 0;
  WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  return 0;
}

}  // namespace norvane::win32
