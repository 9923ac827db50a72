#include "app/win32/port_list_fill.h"

#include "app/win32/window_globals.h"
#include "link/win32/port_list_setupapi.h"

namespace norvane::win32 {

namespace {
void RemoveEntries(HWND portList) {
  if (totalComPort != 0) {
    for (int i = 0; i < totalComPort; ++i) SendMessageA(portList, CB_DELETESTRING, 0, 0);
    totalComPort = 0;
  }
}

// The position of `name` in the list, added (and counted among the filled entries) when missing.
LRESULT EnsureEntry(HWND portList, const std::string& name) {
  LRESULT position = SendMessageA(portList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(name.c_str()));
  if (position == CB_ERR) {
    position = SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (position >= 0) ++totalComPort;
  }
  return position;
}
}  // namespace

void EnumComPort(HWND portList) {
  const auto entries = ComPortEntriesFromFriendlyNames();
  if (entries) {
    RemoveEntries(portList);
    for (const std::string& entry : *entries) {
      SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
      ++totalComPort;
    }
  }
  if (commandLinePort) EnsureEntry(portList, *commandLinePort);
}

void EnumUSBPort(HWND portList) {
  RemoveEntries(portList);
  EnsureEntry(portList, window::kUsbEntry);
  if (commandLinePort) EnsureEntry(portList, *commandLinePort);
  // The list is sorted: "USB" is found again after the command line's port was added.
  SendMessageA(portList, CB_SETCURSEL,
               static_cast<WPARAM>(EnsureEntry(portList, window::kUsbEntry)), 0);
}

int SelectPortEntry(HWND portList, const std::string& name) {
  const LRESULT position = EnsureEntry(portList, name);
  SendMessageA(portList, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  return static_cast<int>(position);
}

}  // namespace norvane::win32
