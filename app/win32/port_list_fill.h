// Filling the port list: the present COM ports, or the single entry "USB"; with a port named on
// the command line (commandLinePort), that port as well. Each filling makes the dropped list as
// wide as its widest entry (at least as wide as the control).
#pragma once

#include <windows.h>

#include <string>

namespace norvane::win32 {

// The COM ports named by the friendly names of the present devices, and the command line's port
// when they do not include it. When the platform cannot produce the device set, the list keeps
// its entries (and gains the command line's port). Selects nothing.
void EnumComPort(HWND portList);

// The entry "USB", selected; with a command-line port, that port beside it (while it is the
// selected entry, an update opens it in place of the USB device search).
void EnumUSBPort(HWND portList);

// Adds `name` to the list unless an entry of that name (compared as Windows compares port names,
// without regard to case) is there already, and selects it. Returns its position.
int SelectPortEntry(HWND portList, const std::string& name);

}  // namespace norvane::win32
