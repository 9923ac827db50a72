// Filling the port list: the present COM ports, or the single entry "USB".
#pragma once

#include <windows.h>

namespace norvane::win32 {

// The COM ports named by the friendly names of the present devices. When the platform cannot
// produce the device set, the list keeps its entries. Selects nothing.
void EnumComPort(HWND portList);

// The single entry "USB", selected.
void EnumUSBPort(HWND portList);

}  // namespace norvane::win32
