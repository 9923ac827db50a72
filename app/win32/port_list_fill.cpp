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
}  // namespace

void EnumComPort(HWND portList) {
  const auto entries = ComPortEntriesFromFriendlyNames();
  if (!entries) return;
  RemoveEntries(portList);
  for (const std::string& entry : *entries) {
    SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    ++totalComPort;
  }
}

void EnumUSBPort(HWND portList) {
  RemoveEntries(portList);
  SendMessageA(portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("USB"));
  SendMessageA(portList, CB_SETCURSEL, 0, 0);
  ++totalComPort;
}

}  // namespace norvane::win32
