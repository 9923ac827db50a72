#include "app/win32/port_list_fill.h"

#include <algorithm>

#include "app/win32/window_globals.h"
#include "frontend/port_rules.h"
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

// The dropped list as wide as its widest entry (never narrower than the control), so that a long
// name given with --port can be read whole when the list is open; the closed control keeps its
// size and place.
void FitDroppedWidth(HWND portList) {
  HDC dc = GetDC(portList);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(portList, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  const LRESULT count = SendMessageA(portList, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageA(portList, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length <= 0) continue;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(portList, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(text.data()));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(length), &size);
    widest = std::max(widest, size.cx);
  }
  SelectObject(dc, previous);
  ReleaseDC(portList, dc);
  RECT control{};
  GetWindowRect(portList, &control);
  // Room for the list's border, its text margins and a scroll bar.
  const LONG needed = widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
  SendMessageA(portList, CB_SETDROPPEDWIDTH,
               static_cast<WPARAM>(std::max(needed, control.right - control.left)), 0);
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
  FitDroppedWidth(portList);
}

void EnumUSBPort(HWND portList) {
  RemoveEntries(portList);
  EnsureEntry(portList, frontend::kUsbEntry);
  if (commandLinePort) EnsureEntry(portList, *commandLinePort);
  // The list is sorted: "USB" is found again after the command line's port was added.
  SendMessageA(portList, CB_SETCURSEL,
               static_cast<WPARAM>(EnsureEntry(portList, frontend::kUsbEntry)), 0);
  FitDroppedWidth(portList);
}

int SelectPortEntry(HWND portList, const std::string& name) {
  const LRESULT position = EnsureEntry(portList, name);
  SendMessageA(portList, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  FitDroppedWidth(portList);
  return static_cast<int>(position);
}

}  // namespace norvane::win32
